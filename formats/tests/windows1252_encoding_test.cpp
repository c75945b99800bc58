/*
 * Exercises the windows-1252 encoding handler that registerWindows1252 makes libxml2 find. The
 * tests call its input function (to UTF-8) and its output function (from UTF-8) directly through
 * the convert helper, then run it once through ExchangeDocument::read. Each parameterized test
 * first looks up the handler under one of four name spellings. convert reports the function's
 * return value, the number of input bytes it consumed and the bytes it wrote. The tests compare
 * these with text::fromCp1252 and with fixed cases.
 */
#include <libxml/encoding.h>

#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"
#include "base/text.hpp"
#include "formats/tests/xml/test_support.hpp"
#include "formats/xml/exchange_document.hpp"
#include "formats/xml/windows1252_encoding.hpp"

namespace thp::xml {
namespace {

// One call of a handler's conversion in one direction.
struct Converted {
  int result;
  int consumed;
  std::string out;
};

// Both libxml2 conversion signatures match, so this helper serves both directions. outlen and
// inlen go in as the buffer sizes and come back as bytes written and bytes consumed; the output is
// then trimmed to the bytes written.
Converted convert(xmlCharEncodingInputFunc function, const std::string& in, int room = 64) {
  std::string out(static_cast<std::size_t>(room), '\0');
  int outlen = room;
  int inlen = static_cast<int>(in.size());
  const int result = function(reinterpret_cast<unsigned char*>(out.data()), &outlen,
                              reinterpret_cast<const unsigned char*>(in.data()), &inlen);
  out.resize(static_cast<std::size_t>(outlen));
  return {result, inlen, out};
}

// These are the five byte values the test expects the decoder to refuse.
bool unassigned(int byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// libxml2 finds the project's own handler under each name, whether or not it
// was built with iconv.
class Windows1252 : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Registration must come before the lookup so that the project's handler is the one found.
    registerWindows1252();
    handler_ = xmlFindCharEncodingHandler(GetParam());
    ASSERT_NE(handler_, nullptr);
    ASSERT_NE(handler_->input, nullptr) << "found iconv's, not ours";
    ASSERT_NE(handler_->output, nullptr);
  }
  Converted decode(const std::string& in, int room = 64) {
    return convert(handler_->input, in, room);
  }
  Converted encode(const std::string& in, int room = 64) {
    return convert(handler_->output, in, room);
  }

  xmlCharEncodingHandlerPtr handler_ = nullptr;
};

// The lookup is expected to succeed under upper- and lower-case forms of both names.
INSTANTIATE_TEST_SUITE_P(Names, Windows1252,
                         ::testing::Values("windows-1252", "WINDOWS-1252", "CP1252", "cp1252"));

TEST_P(Windows1252, EveryAssignedByteGoesBothWaysAndTheFiveUnassignedAreRefused) {
  // Byte 0 is left out of the round trip.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string one(1, static_cast<char>(byte));
    if (unassigned(byte)) {
      // Placed between 'a' and 'b', a refused byte must stop decoding right after 'a': the result
      // is -2, one byte is consumed and only 'a' is written.
      const Converted read = decode("a" + one + "b");
      EXPECT_EQ(read.result, -2);
      EXPECT_EQ(read.consumed, 1);
      EXPECT_EQ(read.out, "a");
      continue;
    }
    const std::string utf8 = text::fromCp1252(one);
    const Converted read = decode(one);
    // Decoding a byte returns the number of UTF-8 bytes written. Encoding those bytes back writes
    // exactly one byte and consumes the whole sequence.
    EXPECT_EQ(read.result, static_cast<int>(utf8.size()));
    EXPECT_EQ(read.out, utf8);
    const Converted written = encode(utf8);
    EXPECT_EQ(written.result, 1);
    EXPECT_EQ(written.consumed, static_cast<int>(utf8.size()));
    EXPECT_EQ(written.out, one);
  }
}

TEST_P(Windows1252, EncodingStopsAtWhatTheCodePageLacksAndWaitsForACharactersRest) {
  struct Case {
    const char* label;
    std::string in;
    int result, consumed;
    std::string out;
  };
  // On a character the code page lacks, or on broken UTF-8, the encoder returns -2, and consumed
  // counts only the bytes before that point. A sequence cut off at the end of the input is not an
  // error: the bytes before it are written, and the cut-off bytes stay unconsumed for a later
  // call.
  const Case cases[] = {
      {"carácter chino",
       "ab\xE4\xB8\xAD"
       "c",
       -2, 2, "ab"},
      {"control C1 que la página no tiene", "a\xC2\x81", -2, 1, "a"},
      {"emoji", "\xC3\xB1\xF0\x9F\x98\x80", -2, 2, "\xF1"},
      {"byte de continuación suelto", "a\x80", -2, 1, "a"},
      {"secuencia rota", "a\xC3(", -2, 1, "a"},
      {"secuencia incompleta al final", "a\xE2\x82", 1, 1, "a"},
      {"euro y comillas", "\xE2\x82\xAC\xE2\x80\x9C", 2, 6, "\x80\x93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Converted written = encode(c.in);
    EXPECT_EQ(written.result, c.result);
    EXPECT_EQ(written.consumed, c.consumed);
    EXPECT_EQ(written.out, c.out);
  }
}

TEST_P(Windows1252, StopsWhereTheOutputIsFull) {
  // With 4 bytes of room, the first character fills 2. The next needs 3, but only 2 remain, so
  // decoding stops after one input byte, with 2 bytes written.
  const Converted read = decode("\xF1\x80x", 4);  // ñ takes 2 bytes, € 3
  EXPECT_EQ(read.result, 2);
  EXPECT_EQ(read.consumed, 1);
  EXPECT_EQ(read.out, "\xC3\xB1");
  // With one byte of room, the first two-byte sequence becomes one byte, and the second sequence
  // is left untouched.
  const Converted written = encode("\xC3\xB1\xC3\xB1", 1);
  EXPECT_EQ(written.result, 1);
  EXPECT_EQ(written.consumed, 2);
}

// Through the parser: a document declared in the code page refuses its
// unassigned bytes, as it does bytes invalid in any other encoding.
TEST(Windows1252Document, RefusesTheUnassignedBytes) {
  testing::ScratchDir dir;
  const auto file = dir / "intercambio.xml";
  testing::writeFile(file,
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                     "<centro><materias><dmateria codigo=\"\x81\"/></materias></centro>");
  try {
    // The query collects codigo from each dmateria under centro/materias, so the refused byte sits
    // in a value that is read.
    ExchangeDocument::read(file, {{{"centro", "materias", "dmateria"}, {"codigo"}}}, {});
    FAIL() << "read";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("no son válidos en la codificación windows-1252"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace thp::xml
