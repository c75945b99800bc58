/*
 * Draws the buttons' icons from a few vector shapes instead of from bitmaps. Each glyph is a list
 * of shapes in a 16 × 16 design square, each with an inside test built by stroke or polygon and a
 * colour. render maps every sample point of every pixel into that square, and the last listed
 * shape that contains the point gives the sample its colour. Each pixel's colour is the average
 * over its covered samples, and the share of covered samples becomes its alpha. The pixels are
 * then copied into a 32-bit DIB that becomes an icon.
 */
#include "app/win32/glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace thp::win32 {
namespace {

struct Point {
  double x, y;
};

struct Colour {
  std::uint8_t red, green, blue;
};

// A glyph is a few shapes in a 16 × 16 design square, later ones over earlier
// ones; inside(x, y) tells whether a design point lies in the shape.
struct Shape {
  std::function<bool(double, double)> inside;
  Colour colour;
};

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // t is where p projects onto the line through a and b, clamped so the nearest point stays on the
  // segment: a=(2.5,8.5), b=(6.5,12.5), p=(8,8) give 20/32 = 0.625, nearest point (5,11), distance
  // 4.24.
  const double t =
      std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::function<bool(double, double)> stroke(std::vector<Point> line, double width) {
  return [line = std::move(line), width](double x, double y) {
    for (std::size_t i = 1; i < line.size(); ++i)
      if (distanceToSegment({x, y}, line[i - 1], line[i]) <= width / 2) return true;
    return false;
  };
}

// A convex polygon, its corners in either turning direction.
std::function<bool(double, double)> polygon(std::vector<Point> corners) {
  return [corners = std::move(corners)](double x, double y) {
    // sign keeps the side of the first edge with a nonzero cross product, so either winding works;
    // a point on an edge's line gives 0 and does not decide, so edges count as inside.
    int sign = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point a = corners[i], b = corners[(i + 1) % corners.size()];
      const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
      const int side = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
      if (side != 0 && sign != 0 && side != sign) return false;
      if (side != 0) sign = side;
    }
    return true;
  };
}

// Renders the shapes with 4 × 4 samples a pixel, so edges are smooth at any
// size, into a 32-bit icon with an alpha channel.
HICON render(const std::vector<Shape>& shapes, int size) {
  constexpr int kSamples = 4;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                    static_cast<std::size_t>(size));
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double red = 0, green = 0, blue = 0, alpha = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // The centre of sample (sx, sy) in design units: for size 32, px 3 and sx 0, (3 + 0.125)
          // × 16 / 32 = 1.5625.
          const double x = (px + (sx + 0.5) / kSamples) * 16.0 / size;
          const double y = (py + (sy + 0.5) / kSamples) * 16.0 / size;
          // Walks from the last shape back and stops at the first hit, so later shapes cover
          // earlier ones.
          for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape)
            if (shape->inside(x, y)) {
              red += shape->colour.red, green += shape->colour.green, blue += shape->colour.blue;
              alpha += 1;
              break;
            }
        }
      std::uint32_t pixel = 0;
      if (alpha > 0) {
        auto byte = [](double value) { return static_cast<std::uint32_t>(std::lround(value)); };
        // Alpha is the covered share, for example 10 of 16 samples gives round(159.375) = 159.
        // Colour is divided by covered samples only, so edges fade without darkening.
        pixel = byte(alpha * 255 / (kSamples * kSamples)) << 24 | byte(red / alpha) << 16 |
                byte(green / alpha) << 8 | byte(blue / alpha);
      }
      pixels[static_cast<std::size_t>(py * size + px)] = pixel;
    }

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  // A negative height makes row 0 the top, matching the pixels vector's py * size + px order.
  header.bV5Height = -size;  // top-down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so both are deleted here; the icon belongs to the
  // caller.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

}  // namespace

HICON okGlyph(int size) {
  // One green stroke 2.6 units wide: down from the left to the bottom, then up to the top right.
  return render({{stroke({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}, 2.6), {0, 128, 0}}}, size);
}

HICON closeGlyph(int size) {
  // An open door in its frame: leave.
  return render({{polygon({{3, 1}, {13, 1}, {13, 15}, {3, 15}}), {64, 64, 64}},
                 {polygon({{4, 2}, {12, 2}, {12, 15}, {4, 15}}), {255, 255, 224}},
                 {polygon({{4, 2}, {9.5, 3.5}, {9.5, 15.5}, {4, 15}}), {160, 96, 32}},
                 {polygon({{7.5, 8.5}, {8.8, 8.5}, {8.8, 10}, {7.5, 10}}), {255, 215, 0}}},
                size);
}

}  // namespace thp::win32
