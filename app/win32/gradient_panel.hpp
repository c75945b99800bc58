#pragma once

#include <windows.h>

#include "app/flow/layout.hpp"

// The layout's gradient panels as a window class: filled top to bottom from
// its start colour through its middle one to its end colour, with a raised
// edge. The panel hands its children's notifications (WM_COMMAND,
// WM_CTLCOLORSTATIC, WM_CTLCOLORBTN) on to its own parent, so the dialog
// answers its buttons and colours its labels wherever they lie.
namespace thp::win32 {

inline constexpr const wchar_t* kGradientPanelClass = L"THPGradientPanel";

void registerGradientPanelClass(HINSTANCE instance);

// A panel's colours, given as CreateWindowExW's last argument; copied.
struct GradientColours {
  flow::layout::Rgb start, middle, end;
};

// Paints a panel's gradient and edge into dc over the panel's client area; in
// high contrast, the system's button face instead of the gradient.
void paintGradient(HWND panel, HDC dc);

}  // namespace thp::win32
