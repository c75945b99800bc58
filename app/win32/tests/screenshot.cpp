/*
 * Copies a rectangle of the screen into a memory bitmap through GDI, turns its rows into the bytes
 * a PNG image holds, and writes them as a PNG file. The pixels go from a top-down 32-bit DIB
 * section into unfiltered RGB rows, then into one stored zlib stream, then into the IHDR, IDAT and
 * IEND chunks after the signature. crc32, bigEndian, chunk and zlibStored are the small encoders
 * that saveScreenshot calls in that order.
 */
#include "screenshot.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace thp::win32::testing {
namespace {

// Table-driven CRC-32, the checksum each PNG chunk ends with. Because the value is inverted on the
// way in and out, a previous result passed as crc continues the checksum over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  // Built once, on the first call, by the static local's initialiser; each entry is the CRC
  // remainder of one byte value after eight shifts.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, the order PNG uses for every integer it stores.
void bigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk is the data's length, the four type letters, the data, then a CRC over the type and data
// only; type must point at four characters.
void chunk(std::vector<std::uint8_t>& png, const char* type,
           const std::vector<std::uint8_t>& data) {
  bigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  bigEndian(png, crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: PNG needs no more.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
  // The two-byte zlib header that opens the stream.
  std::vector<std::uint8_t> out{0x78, 0x01};
  std::size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes because its length field is 16 bits: 150000 bytes
    // become blocks of 65535, 65535 and 18930. The do-while writes at least one block, even for
    // empty input.
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    // 1 marks the final block and 0 any other, with the block type bits zero for stored; the data
    // that follows then starts on a byte boundary.
    out.push_back(at + length == raw.size() ? 1 : 0);
    // LEN in little-endian order, then NLEN, its one's complement, which a reader checks against
    // it.
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, stored big-endian, closes the zlib stream.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  bigEndian(out, b << 16 | a);
  return out;
}

}  // namespace

bool saveScreenshot(const RECT& area, const std::filesystem::path& file) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  // An empty or inverted rectangle fails before any GDI object is made.
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows, so buffer row y is screen row y, the order PNG
  // writes rows in.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel every row is exactly width * 4 bytes with no padding, which the indexing
  // below relies on.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The bitmap must be selected into the memory DC to receive BitBlt, and the old object is put
  // back before the bitmap is deleted, since GDI does not delete a bitmap still selected into a
  // DC.
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied =
      BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != FALSE;
  SelectObject(memory, old);

  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus three bytes a pixel: a 2 by 1 area gives 7 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p =
          pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                       4;
      // The DIB keeps blue, green, red and an unused byte; PNG wants red, green, blue.
      raw.insert(raw.end(), {p[2], p[1], p[0]});
    }
  }
  // Released before the copy result is checked, so the failure path frees the same objects.
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied) return false;

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  bigEndian(header, static_cast<std::uint32_t>(width));
  bigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth 8 and colour type 2, then compression, filter and interlace methods all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // The stream's state tells whether opening and writing succeeded.
  return static_cast<bool>(out);
}

}  // namespace thp::win32::testing
