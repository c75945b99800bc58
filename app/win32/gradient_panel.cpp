/*
 * Implements the gradient panel window class. Each panel keeps a heap copy of the GradientColours
 * given as CreateWindowExW's creation parameter in GWLP_USERDATA, from WM_NCCREATE until
 * WM_NCDESTROY. Drawing happens on WM_ERASEBKGND and WM_PRINTCLIENT through paintGradient, which
 * reads that copy. registerGradientPanelClass must run before any panel is created, and creation
 * must pass a GradientColours pointer, since WM_NCCREATE dereferences it.
 */
#include "app/win32/gradient_panel.hpp"

#include "app/win32/high_contrast.hpp"
#include "app/win32/window_handles.hpp"

namespace thp::win32 {
namespace {

// Puts the 8-bit value in COLOR16's high byte: 255 becomes 0xFF00.
COLOR16 channel(std::uint8_t value) { return static_cast<COLOR16>(value << 8); }

TRIVERTEX vertex(LONG x, LONG y, flow::layout::Rgb colour) {
  TRIVERTEX v{};
  v.x = x;
  v.y = y;
  v.Red = channel(colour.red);
  v.Green = channel(colour.green);
  v.Blue = channel(colour.blue);
  return v;
}

GradientColours* coloursOf(HWND panel) {
  return reinterpret_cast<GradientColours*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
}

LRESULT CALLBACK panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const auto* given = static_cast<const GradientColours*>(create->lpCreateParams);
      SetWindowLongPtrW(panel, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(new GradientColours(*given)));
      break;
    }
    case WM_NCDESTROY:
      delete coloursOf(panel);
      // Cleared so a later paintGradient finds null and returns.
      SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
      break;
    // Themed buttons ask their parent for the background around their
    // rounded corners through these two as well.
    case WM_ERASEBKGND:
      paintGradient(panel, reinterpret_cast<HDC>(wParam));
      // Nonzero tells Windows the background is erased.
      return 1;
    case WM_PRINTCLIENT:
      paintGradient(panel, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(panel, &paint);
      // When WM_ERASEBKGND did not erase, the paint does it.
      if (paint.fErase) paintGradient(panel, dc);
      EndPaint(panel, &paint);
      return 0;
    }
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(panel), message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcW(panel, message, wParam, lParam);
}

}  // namespace

void registerGradientPanelClass(HINSTANCE instance) {
  WNDCLASSEXW panelClass{};
  panelClass.cbSize = sizeof panelClass;
  // The gradient spans the whole height, so any resize must repaint everything.
  panelClass.style = CS_HREDRAW | CS_VREDRAW;
  panelClass.lpfnWndProc = panelProc;
  panelClass.hInstance = instance;
  panelClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  panelClass.lpszClassName = kGradientPanelClass;
  registerWindowClass(panelClass);
}

void paintGradient(HWND panel, HDC dc) {
  const GradientColours* colours = coloursOf(panel);
  if (colours == nullptr) return;
  RECT area;
  GetClientRect(panel, &area);
  if (highContrast()) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    // Two bands: top to middle from start to middle colour, middle to bottom from middle to end
    // colour; a 300-pixel client splits at 150.
    const LONG middle = (area.top + area.bottom) / 2;
    TRIVERTEX vertices[4] = {
        vertex(area.left, area.top, colours->start),
        vertex(area.right, middle, colours->middle),
        vertex(area.left, middle, colours->middle),
        vertex(area.right, area.bottom, colours->end),
    };
    GRADIENT_RECT halves[2] = {{0, 1}, {2, 3}};
    // Each GRADIENT_RECT pairs a top-left and a bottom-right vertex, and its colour varies top to
    // bottom.
    GradientFill(dc, vertices, 4, halves, 2, GRADIENT_FILL_RECT_V);
  }

  // A raised edge: light above and to the left, dark below and to the right.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  SetDCPenColor(dc, GetSysColor(COLOR_3DHILIGHT));
  MoveToEx(dc, area.left, area.bottom - 1, nullptr);
  LineTo(dc, area.left, area.top);
  LineTo(dc, area.right - 1, area.top);
  SetDCPenColor(dc, GetSysColor(COLOR_3DSHADOW));
  LineTo(dc, area.right - 1, area.bottom - 1);
  // LineTo leaves out its end point, so ending at left - 1 still draws the bottom-left pixel.
  LineTo(dc, area.left - 1, area.bottom - 1);
  // Restores the pen, since dc may belong to a button asking for its background.
  SelectObject(dc, old);
}

}  // namespace thp::win32
