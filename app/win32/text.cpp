/*
 * Converts bare "\n" line ends to "\r\n", leaving existing "\r\n" pairs as they are.
 */
#include "app/win32/text.hpp"

namespace thp::win32 {

std::wstring withCrLf(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\nb" becomes "a\r\nb", while "a\r\nb" stays unchanged, so the call can be repeated.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

}  // namespace thp::win32
