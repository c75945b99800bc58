#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "base/windows1252.hpp"

namespace thp::windows1252 {
namespace {

// The five bytes to which the code page gives no character.
bool unassigned(int byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

TEST(Windows1252Test, EveryByteGoesToItsCodePointAndBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const auto b = static_cast<unsigned char>(byte);
    const char32_t code = toCodePoint(b);
    EXPECT_EQ(isAssigned(b), !unassigned(byte));
    // Between 0x80 and 0x9F an assigned byte maps elsewhere, and an unassigned one keeps its own
    // value as a C1 control.
    if (byte >= 0x80 && byte < 0xA0)  // typographic characters, or the C1 control itself
      EXPECT_EQ(code == static_cast<char32_t>(byte), unassigned(byte));
    else
      EXPECT_EQ(code, static_cast<char32_t>(byte));
    // fromCodePoint must undo toCodePoint for all 256 bytes, unassigned ones included.
    EXPECT_EQ(fromCodePoint(code), b);
    all.push_back(static_cast<char>(b));
  }
  // The same round trip through the string conversions, on all 256 bytes at once.
  EXPECT_EQ(text::toCp1252(text::fromCp1252(all)), all);
}

TEST(Windows1252Test, KnowsTheTypographicCharactersAndNothingBeyond) {
  EXPECT_EQ(toCodePoint(0x80), U'€');
  EXPECT_EQ(toCodePoint(0x9F), U'Ÿ');
  EXPECT_EQ(fromCodePoint(U'–'), 0x96);
  EXPECT_EQ(fromCodePoint(U'™'), 0x99);
  // Code points 0x80 to 0x9F that the code page replaced with other characters have no byte of
  // their own.
  EXPECT_EQ(fromCodePoint(0x80), std::nullopt);  // the C1 control where € stands
  EXPECT_EQ(fromCodePoint(0x9F), std::nullopt);
  EXPECT_EQ(fromCodePoint(0x100), std::nullopt);
  EXPECT_EQ(fromCodePoint(0xFFFD), std::nullopt);
  EXPECT_EQ(fromCodePoint(0x10FFFF), std::nullopt);
}

}  // namespace
}  // namespace thp::windows1252
