/*
 * Converts text between UTF-8 and UTF-16, for both char16_t strings and, on Windows, wchar_t
 * strings, through one template per direction. The UTF-8 side goes through utf8::decode and
 * utf8::append, so malformed bytes and lone surrogates both come out as U+FFFD. Code points from
 * U+10000 up are split into a high and a low surrogate, and such a pair is joined back into one
 * code point.
 */
#include "base/utf16.hpp"

#include "base/utf8.hpp"

namespace thp::utf16 {
namespace {

constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kFirstOutsideBmp = 0x10000;

bool isHigh(char32_t unit) { return unit >= kHighSurrogate && unit < kLowSurrogate; }
bool isLow(char32_t unit) { return unit >= kLowSurrogate && unit <= 0xDFFF; }

template <typename String>
String fromUtf8As(std::string_view text) {
  using Unit = typename String::value_type;
  String out;
  // Reserving one unit per input byte is enough, because every decoded character consumes at least
  // as many UTF-8 bytes as the UTF-16 units it produces.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded character = utf8::decode(text.substr(pos));
    // decode always consumes at least one byte, so the loop moves forward even on malformed input.
    pos += character.length;
    const char32_t code = character.codePoint;  // kReplacement when malformed
    if (code < kFirstOutsideBmp) {
      out.push_back(static_cast<Unit>(code));
    } else {
      // For example, U+1F600 minus 0x10000 gives 0xF600: its top ten bits, 0x3D, give the high
      // unit 0xD83D, and its low ten bits, 0x200, give the low unit 0xDE00.
      out.push_back(static_cast<Unit>(kHighSurrogate + ((code - kFirstOutsideBmp) >> 10)));
      out.push_back(static_cast<Unit>(kLowSurrogate + ((code - kFirstOutsideBmp) & 0x3FF)));
    }
  }
  return out;
}

template <typename Unit>
std::string toUtf8From(std::basic_string_view<Unit> utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    // Casting to char16_t reads a wchar_t unit as an unsigned 16-bit value. Past the end, next is
    // 0, which is never a low surrogate, so a high surrogate in the last unit counts as lone.
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    const char32_t next = i + 1 < utf16.size() ? static_cast<char16_t>(utf16[i + 1]) : 0;
    if (isHigh(unit) && isLow(next)) {
      utf8::append(out,
                   kFirstOutsideBmp + ((unit - kHighSurrogate) << 10) + (next - kLowSurrogate));
      ++i;
    } else {
      utf8::append(out, isHigh(unit) || isLow(unit) ? utf8::kReplacement : unit);
    }
  }
  return out;
}

}  // namespace

std::u16string fromUtf8(std::string_view text) { return fromUtf8As<std::u16string>(text); }
std::string toUtf8(std::u16string_view utf16) { return toUtf8From(utf16); }

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t));
std::wstring widen(std::string_view text) { return fromUtf8As<std::wstring>(text); }
std::string narrow(std::wstring_view utf16) { return toUtf8From(utf16); }
#endif

}  // namespace thp::utf16
