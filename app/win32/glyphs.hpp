#pragma once

#include <windows.h>

// The buttons' glyphs, drawn at the size the screen's DPI asks for instead of
// stretched from a small bitmap: the OK tick and the close door.
namespace thp::win32 {

// An icon of size × size pixels; the caller destroys it (DestroyIcon).
HICON okGlyph(int size);
HICON closeGlyph(int size);

}  // namespace thp::win32
