/*
 * Tests the UTF-8 to UTF-16 conversions both ways, the U+FFFD substitution for input that cannot
 * be converted, and, on Windows only, agreement of the wide-string forms with MultiByteToWideChar
 * and WideCharToMultiByte.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf16.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace thp::utf16 {
namespace {

// A label for the trace, and one text in both encodings.
struct Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

// Each case must convert exactly in both directions, so only valid text belongs here; the pairs
// span each UTF-8 length and the largest code point.
const Case kBothWays[] = {
    {"empty", "", u""},
    {"ASCII and Latin-1", "A\xC3\xB1o", u"A\u00F1o"},
    {"the rest of the BMP", "\xE2\x82\xAC\xEF\xBF\xBF", u"\u20AC\uFFFF"},
    {"a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"U+10000 and U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},
};

TEST(Utf16Test, ConvertsBothWays) {
  for (const Case& c : kBothWays) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(fromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(toUtf8(c.utf16), c.utf8);
  }
}

// As Windows' own conversion does: what has no counterpart becomes U+FFFD,
// one for each malformed sequence and each lone surrogate.
TEST(Utf16Test, WhatCannotBeConvertedBecomesTheReplacementCharacter) {
  enum class From { Utf8, Utf16 };
  // A one-way case: for From::Utf16 the utf8 field holds the expected output, where EF BF BD is
  // U+FFFD in UTF-8.
  struct OneWay : Case {
    From from;
  };
  const OneWay cases[] = {
      {{"broken sequence", "a\xC3(", u"a\uFFFD("}, From::Utf8},
      {{"encoded surrogate", "\xED\xA0\x80z", u"\uFFFDz"}, From::Utf8},
      {{"overlong", "\xC0\xAF", u"\uFFFD"}, From::Utf8},
      {{"stray bytes", "\x80\xFF", u"\uFFFD\uFFFD"}, From::Utf8},
      {{"truncated", "a\xE2\x82", u"a\uFFFD"}, From::Utf8},
      {{"lone high surrogate", "\xEF\xBF\xBD!", u"\xD800!"}, From::Utf16},
      {{"lone low surrogate", "a\xEF\xBF\xBD", u"a\xDC00"}, From::Utf16},
      {{"high surrogate at the end", "a\xEF\xBF\xBD", u"a\xDBFF"}, From::Utf16},
      {{"pair in the wrong order", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDC00\xD800"}, From::Utf16},
  };
  for (const OneWay& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.from == From::Utf8)
      EXPECT_EQ(fromUtf8(c.utf8), c.utf16);
    else
      EXPECT_EQ(toUtf8(c.utf16), c.utf8);
  }
}

#ifdef _WIN32
// The wide forms agree with the system's conversion on every valid text.
TEST(Utf16Test, WideFormsAgreeWithTheSystem) {
  for (const Case& c : kBothWays) {
    SCOPED_TRACE(c.label);
    // On Windows wchar_t is 16 bits, so the u16string copies unit for unit into a wstring.
    const std::wstring wide(c.utf16.begin(), c.utf16.end());
    EXPECT_EQ(widen(c.utf8), wide);
    EXPECT_EQ(narrow(wide), c.utf8);
    // The system calls are not asked to convert zero characters.
    if (c.utf8.empty()) continue;
    // The buffers are sized to the expected output length, so an output that differs in length
    // cannot compare equal.
    std::wstring system(c.utf16.size(), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, c.utf8.data(), static_cast<int>(c.utf8.size()), system.data(),
                        static_cast<int>(system.size()));
    EXPECT_EQ(system, wide);
    std::string bytes(c.utf8.size(), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        static_cast<int>(bytes.size()), nullptr, nullptr);
    EXPECT_EQ(bytes, c.utf8);
  }
}
#endif

}  // namespace
}  // namespace thp::utf16
