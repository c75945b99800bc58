/*
 * Maps Windows-1252 bytes to code points and back. Only the bytes 0x80 to 0x9F differ from their
 * own value, and they are looked up in kHigh. A byte there counts as unassigned when its table
 * entry stays inside that range. fromCodePoint finds these entries by a linear search of the
 * table.
 */
#include "base/windows1252.hpp"

#include <array>
#include <cstddef>

namespace thp::windows1252 {
namespace {

// The code points of the bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr unsigned char kFirstHigh = 0x80;
constexpr unsigned char kPastHigh = 0xA0;

bool isHigh(char32_t code) { return code >= kFirstHigh && code < kPastHigh; }

}  // namespace

bool isAssigned(unsigned char byte) { return !isHigh(byte) || !isHigh(toCodePoint(byte)); }

char32_t toCodePoint(unsigned char byte) {
  return isHigh(byte) ? kHigh[static_cast<std::size_t>(byte - kFirstHigh)] : byte;
}

std::optional<unsigned char> fromCodePoint(char32_t codePoint) {
  // Code points up to 0xFF outside 0x80 to 0x9F are their own byte. The others are searched for in
  // the table.
  if (codePoint <= 0xFF && !isHigh(codePoint)) return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<unsigned char>(kFirstHigh + i);
  return std::nullopt;
}

}  // namespace thp::windows1252
