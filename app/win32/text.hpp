#pragma once

#include <string>
#include <string_view>

// UTF-8, which the flow and the core speak, to and from the UTF-16 of
// Windows' wide calls.
namespace thp::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// Line ends as an edit control or a message box wants them: "\r\n".
std::wstring withCrLf(std::wstring_view text);

}  // namespace thp::win32
