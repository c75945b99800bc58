/*
 * Pins down utf8::decode on a table of valid, malformed and truncated sequences: the code point it
 * yields, how many bytes it consumes and the status it reports. The same table's valid rows then
 * check encode and append, and a separate list checks wholeLength.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace thp::utf8 {
namespace {

using Status = Decoded::Status;

struct Case {
  const char* label;
  std::string_view bytes;
  // Compared as a plain integer, since char32_t has no printer of its own.
  char32_t codePoint;  // kReplacement unless valid
  // How many bytes decode consumes, counted from the start of bytes.
  std::size_t length;
  Status status;
};

const Case kCases[] = {
    {"ASCII", "A", 'A', 1, Status::Valid},
    {"NUL", std::string_view("\0", 1), 0, 1, Status::Valid},
    {"largest 1-byte", "\x7F", 0x7F, 1, Status::Valid},
    {"smallest 2-byte", "\xC2\x80", 0x80, 2, Status::Valid},
    {"ñ", "\xC3\xB1", 0xF1, 2, Status::Valid},
    {"largest 2-byte", "\xDF\xBF", 0x7FF, 2, Status::Valid},
    {"smallest 3-byte", "\xE0\xA0\x80", 0x800, 3, Status::Valid},
    {"euro", "\xE2\x82\xAC", 0x20AC, 3, Status::Valid},
    {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, Status::Valid},
    {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, Status::Valid},
    {"largest 3-byte", "\xEF\xBF\xBF", 0xFFFF, 3, Status::Valid},
    {"smallest 4-byte", "\xF0\x90\x80\x80", 0x10000, 4, Status::Valid},
    {"emoji", "\xF0\x9F\x98\x80", 0x1F600, 4, Status::Valid},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, Status::Valid},
    {"only the first character", "\xC3\xB1x", 0xF1, 2, Status::Valid},

    {"overlong 2-byte NUL", "\xC0\x80", kReplacement, 2, Status::Malformed},
    {"overlong 2-byte A", "\xC1\x81", kReplacement, 2, Status::Malformed},
    {"overlong 3-byte NUL", "\xE0\x80\x80", kReplacement, 3, Status::Malformed},
    {"overlong 3-byte U+07FF", "\xE0\x9F\xBF", kReplacement, 3, Status::Malformed},
    {"overlong 4-byte NUL", "\xF0\x80\x80\x80", kReplacement, 4, Status::Malformed},
    {"overlong 4-byte U+FFFF", "\xF0\x8F\xBF\xBF", kReplacement, 4, Status::Malformed},
    {"surrogate D800", "\xED\xA0\x80", kReplacement, 3, Status::Malformed},
    {"surrogate DFFF", "\xED\xBF\xBF", kReplacement, 3, Status::Malformed},
    {"U+110000", "\xF4\x90\x80\x80", kReplacement, 4, Status::Malformed},
    {"lead F5", "\xF5\x80\x80\x80", kReplacement, 4, Status::Malformed},
    {"lead F7", "\xF7\xBF\xBF\xBF", kReplacement, 4, Status::Malformed},
    {"lead F8", "\xF8\x88\x80\x80\x80", kReplacement, 1, Status::Malformed},
    {"lead FE", "\xFE\x80", kReplacement, 1, Status::Malformed},
    {"lead FF", "\xFF", kReplacement, 1, Status::Malformed},
    {"stray continuation 80", "\x80\x80", kReplacement, 1, Status::Malformed},
    {"stray continuation BF", "\xBF", kReplacement, 1, Status::Malformed},
    {"2-byte broken off", "\xC3(", kReplacement, 1, Status::Malformed},
    {"3-byte broken off", "\xE2\x82(", kReplacement, 2, Status::Malformed},
    {"4-byte broken off by a lead", "\xF0\x9F\xC3\xB1", kReplacement, 2, Status::Malformed},

    {"2-byte truncated", "\xC3", kReplacement, 1, Status::Truncated},
    {"3-byte truncated", "\xE2\x82", kReplacement, 2, Status::Truncated},
    {"4-byte truncated", "\xF0\x9F\x98", kReplacement, 3, Status::Truncated},
    {"C0 truncated", "\xC0", kReplacement, 1, Status::Truncated},
};

TEST(Utf8Test, DecodesStrictlyAndConsumesTheLeadAndItsContinuationBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const Decoded decoded = decode(c.bytes);
    EXPECT_EQ(static_cast<std::uint32_t>(decoded.codePoint),
              static_cast<std::uint32_t>(c.codePoint));
    EXPECT_EQ(decoded.length, c.length);
    EXPECT_EQ(decoded.status, c.status);
  }
}

TEST(Utf8Test, EncodingGivesBackTheBytesOfEveryValidCase) {
  for (const Case& c : kCases) {
    if (c.status != Status::Valid) continue;
    SCOPED_TRACE(c.label);
    // Compares against the consumed prefix only, so a case with trailing bytes still checks just
    // its first character.
    EXPECT_EQ(encode(c.codePoint).view(), c.bytes.substr(0, c.length));
    std::string appended = "x";
    append(appended, c.codePoint);
    EXPECT_EQ(appended, "x" + std::string(c.bytes.substr(0, c.length)));
  }
}

// wholeLength is the length of the text minus a sequence that the end cut short and more bytes
// could still complete.
TEST(Utf8Test, WholeLengthLeavesOnlyASequenceCutAtTheEnd) {
  const struct {
    std::string_view text;
    std::size_t whole;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3", 1},
      {"a\xC3\xB1", 3},
      {"a\xE2\x82", 1},
      {"\xF0\x9F\x98", 0},
      {"\xF0\x9F\x98\x80", 4},
      {"ab\xF0\x9F\x98\x80", 6},
      {"a\x80", 2},   // a stray byte waits for nothing
      {"a\xC3(", 3},  // nor does a broken sequence
      {"\x80\x80\x80\x80", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(wholeLength(c.text), c.whole);
  }
}

}  // namespace
}  // namespace thp::utf8
