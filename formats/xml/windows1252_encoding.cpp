#include "windows1252_encoding.hpp"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace thp::xml {
namespace {

// The code points of the bytes 0x80 to 0x9F; 0 where the code page leaves the
// byte unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D), which a document may not hold.
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteFor(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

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
    const unsigned char byte = in[read];
    std::uint32_t cp = byte;
    if (byte >= 0x80 && byte < 0xA0) {
      cp = kHigh[byte - 0x80];
      if (cp == 0) {
        result = -2;
        break;
      }
    }
    const int size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    if (written + size > *outlen) break;
    if (size == 1) {
      out[written++] = static_cast<unsigned char>(cp);
    } else if (size == 2) {
      out[written++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      out[written++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      out[written++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      out[written++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      out[written++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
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
  int read = 0, written = 0;
  int result = 0;
  while (read < *inlen && written < *outlen) {
    const unsigned char lead = in[read];
    int extra = 0;
    std::uint32_t cp = lead;
    if (lead >= 0xF0) {
      extra = 3;
      cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
      extra = 2;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      extra = 1;
      cp = lead & 0x1Fu;
    }
    if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0)) {  // starts no character
      result = -2;
      break;
    }
    if (read + extra >= *inlen) break;  // the rest comes in the next call
    bool malformed = false;
    for (int i = 1; i <= extra; ++i) {
      const unsigned char next = in[read + i];
      if ((next & 0xC0) != 0x80) malformed = true;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    const int byte = malformed ? -1 : byteFor(cp);
    if (byte < 0) {
      result = -2;
      break;
    }
    out[written++] = static_cast<unsigned char>(byte);
    read += extra + 1;
  }
  *inlen = read;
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
