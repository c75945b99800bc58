#include "windows1252_encoding.hpp"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "base/utf8.hpp"
#include "base/windows1252.hpp"

namespace thp::xml {
namespace {

// libxml2's contract for both directions: convert what fits, set *inlen to
// the bytes consumed and *outlen to the bytes written, and return the bytes
// written, or -2 at a byte (a character) the other side cannot represent,
// with *inlen at it. An incomplete sequence at the end of the input is left
// for the next call.
int decode(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
  if (in == nullptr) {  // the end of the input: nothing pending
    *outlen = 0;
    *inlen = 0;
    return 0;
  }
  int read = 0, written = 0;
  int result = 0;
  for (; read < *inlen; ++read) {
    // A document may not hold the bytes the code page leaves unassigned.
    if (!windows1252::isAssigned(in[read])) {
      result = -2;
      break;
    }
    const utf8::Encoded character = utf8::encode(windows1252::toCodePoint(in[read]));
    const int size = static_cast<int>(character.size);
    if (written + size > *outlen) break;
    std::memcpy(out + written, character.bytes.data(), character.size);
    written += size;
  }
  *inlen = read;
  *outlen = written;
  return result == 0 ? written : result;
}

int encode(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
  if (in == nullptr) {
    *outlen = 0;
    *inlen = 0;
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(in), static_cast<std::size_t>(*inlen));
  std::size_t read = 0;
  int written = 0;
  int result = 0;
  while (read < input.size() && written < *outlen) {
    const utf8::Decoded character = utf8::decode(input.substr(read));
    if (character.status == utf8::Decoded::Status::Truncated) break;  // the rest comes next call
    const auto byte =
        character.valid() ? windows1252::fromCodePoint(character.codePoint) : std::nullopt;
    if (!byte || !windows1252::isAssigned(*byte)) {
      result = -2;
      break;
    }
    out[written++] = *byte;
    read += character.length;
  }
  *inlen = static_cast<int>(read);
  *outlen = written;
  return result == 0 ? written : result;
}

}  // namespace

void registerWindows1252() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // libxml2 keeps the handler, and finds it by its upper-case name.
    xmlNewCharEncodingHandler("WINDOWS-1252", decode, encode);
    xmlAddEncodingAlias("WINDOWS-1252", "CP1252");
  });
}

}  // namespace thp::xml
