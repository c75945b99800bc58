/*
 * Text conversions and comparisons between UTF-8 and single-byte encodings. toCp1252 and
 * fromCp1252 translate through utf8::decode, utf8::append and the windows1252 mapping;
 * fromCodePage adds the two DOS code pages through their upper-half tables. The case-insensitive
 * comparison and hash both fold bytes with upperCp1252, so strings equal under
 * equalsIgnoreCaseCp1252 also hash alike.
 */
#include "base/text.hpp"

#include <array>
#include <cstdint>

#include "base/utf8.hpp"
#include "base/windows1252.hpp"

namespace thp::text {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string toCp1252(std::string_view text) {
  // ASCII, the usual case, is the same in both: copied whole up to the first
  // byte beyond it.
  std::size_t pos = 0;
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  // Pure ASCII returns a copy with no decoding at all.
  if (pos == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, pos));
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {  // fast path for ASCII
      out.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    // Progress relies on decode consuming at least one byte of a non-empty input.
    const utf8::Decoded character = utf8::decode(text.substr(pos));
    pos += character.length;
    // A malformed sequence, or a character the code page lacks, becomes one '?': "\xE2\x82(" gives
    // "?(".
    const auto byte =
        character.valid() ? windows1252::fromCodePoint(character.codePoint) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

std::string fromCp1252(std::string_view cp1252) {
  std::string out;
  // The extra quarter guesses at growth, since each byte above 0x7F takes two or three bytes in
  // UTF-8.
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (char ch : cp1252) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out.push_back(ch);
    else
      utf8::append(out, windows1252::toCodePoint(c));
  }
  return out;
}

namespace {

// The upper halves of the two DOS code pages dBase tables of Spanish schools
// were written in.
constexpr std::array<std::uint16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// As in kCp437, entry i is the code point for byte 0x80 + i.
constexpr std::array<std::uint16_t, 128> kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

std::string fromDosCodePage(std::string_view bytes, const std::array<std::uint16_t, 128>& high) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out.push_back(ch);
    else
      utf8::append(out, high[c - 0x80]);
  }
  return out;
}

}  // namespace

// The only code pages fromCodePage knows.
bool canConvertFrom(int codePage) { return codePage == 437 || codePage == 850 || codePage == 1252; }

std::string fromCodePage(std::string_view bytes, int codePage) {
  if (codePage == 437) return fromDosCodePage(bytes, kCp437);
  if (codePage == 850) return fromDosCodePage(bytes, kCp850);
  // Any other code page is read as Windows-1252, so callers should check canConvertFrom first.
  return fromCp1252(bytes);
}

std::string_view trim(std::string_view value) {
  std::size_t begin = 0;
  std::size_t end = value.size();
  while (begin < end && static_cast<unsigned char>(value[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(value[end - 1]) <= 32) --end;
  return value.substr(begin, end - begin);
}

char upperCp1252(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // The accented lower-case letters lie 32 above their capitals: 0xE1 becomes 0xC1. 0xF7 is the
  // division sign and has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  switch (c) {
    // The four lower-case letters whose capitals lie in the 0x80 to 0x9F range, where no fixed
    // offset applies.
    case 0x9A:
      return static_cast<char>(0x8A);  // š
    case 0x9C:
      return static_cast<char>(0x8C);  // œ
    case 0x9E:
      return static_cast<char>(0x8E);  // ž
    case 0xFF:
      return static_cast<char>(0x9F);  // ÿ
    default:
      return ch;
  }
}

std::string lowerAscii(std::string_view value) {
  std::string out(value);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Folding works byte by byte, so texts of different lengths never match, and non-ASCII bytes
  // must match exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool equalsIgnoreCaseCp1252(std::string_view a, std::string_view b) {
  // Byte for byte too, so "\xDF" never equals "SS".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperCp1252(a[i]) != upperCp1252(b[i])) return false;
  return true;
}

std::size_t CaseInsensitiveHash::operator()(std::string_view value) const noexcept {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the upper-cased bytes
  for (char c : value) {
    // Hashing the upper-cased byte makes "Ana" and "ANA" hash alike.
    h ^= static_cast<unsigned char>(upperCp1252(c));
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace thp::text
