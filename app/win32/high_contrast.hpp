#pragma once

// Whether Windows' high-contrast mode is on: the dialog then draws its panels
// and its version label in the system's colours instead of its gradients and
// red. Asked at every paint, so a change while the dialog is open shows at
// the next one (the dialog repaints on WM_SETTINGCHANGE and WM_SYSCOLORCHANGE).
//
// Wine 8 does not implement the setting (SPI_GETHIGHCONTRAST always says off):
// under Wine only, THP_HIGH_CONTRAST=1 in the environment stands for it, so
// the drawing can be tested there.
namespace thp::win32 {

bool highContrast();

}  // namespace thp::win32
