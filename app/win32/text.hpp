#pragma once

#include <string>
#include <string_view>

#include "base/utf16.hpp"

// UTF-8, which the flow and the core speak, to and from the UTF-16 of
// Windows' wide calls.
namespace thp::win32 {

using utf16::narrow;
using utf16::widen;

// Line ends as an edit control or a message box wants them: "\r\n".
std::wstring withCrLf(std::wstring_view text);

}  // namespace thp::win32
