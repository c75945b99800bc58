#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, decoded in this one place and strictly: every reader of UTF-8 text
// goes through decode(), so all agree on what is malformed.
namespace thp::utf8 {

// What stands in for a character that cannot be decoded or converted.
inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  enum class Status {
    Valid,
    // A stray continuation byte, a byte no sequence starts with, a sequence
    // broken off by a byte that cannot continue it, an overlong form, a
    // surrogate or a code point beyond U+10FFFF.
    Malformed,
    // The text ends inside a sequence: its rest may be still to come.
    Truncated,
  };

  char32_t codePoint;  // kReplacement unless valid
  std::size_t length;  // the bytes consumed, at least 1
  Status status;

  bool valid() const { return status == Status::Valid; }
};

// Decodes the character at the start of text, which is not empty. The lead
// byte gives the sequence's length (0xC0 to 0xDF two bytes, 0xE0 to 0xEF
// three, 0xF0 to 0xF7 four). A malformed or truncated sequence consumes its
// lead and the continuation bytes after it, up to that length: a caller that
// puts one substitute in its place goes on at the first byte that cannot
// belong to it.
Decoded decode(std::string_view text);

inline bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of text without a sequence cut off at its end, for a buffer
// whose rest comes later.
std::size_t wholeLength(std::string_view text);

// The UTF-8 of a Unicode scalar value, for writers into a buffer of their own.
struct Encoded {
  std::array<char, 4> bytes;
  std::size_t size;

  std::string_view view() const { return {bytes.data(), size}; }
};
Encoded encode(char32_t codePoint);

inline void append(std::string& out, char32_t codePoint) { out += encode(codePoint).view(); }

}  // namespace thp::utf8
