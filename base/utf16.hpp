#pragma once

#include <string>
#include <string_view>

// UTF-8, which the program speaks, to and from the UTF-16 of Windows' wide
// calls. What cannot be converted (malformed UTF-8; a lone surrogate, which a
// Windows file name may hold) becomes U+FFFD, as Windows' own conversion makes
// it.
namespace thp::utf16 {

std::u16string fromUtf8(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

#ifdef _WIN32
// The same for wchar_t, which is UTF-16 on Windows.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
#endif

}  // namespace thp::utf16
