/*
 * Reports high-contrast mode from the system setting, and under Wine only, from THP_HIGH_CONTRAST
 * set to exactly "1".
 */
#include "app/win32/high_contrast.hpp"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/win32/MainForm.hpp"

namespace thp::win32 {

bool highContrast() {
  HIGHCONTRASTW setting{};
  setting.cbSize = sizeof setting;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) != FALSE &&
      (setting.dwFlags & HCF_HIGHCONTRASTON) != 0)
    return true;
  // Outside Wine, the variable is ignored.
  if (!runningUnderWine()) return false;
  const char* stand = std::getenv("THP_HIGH_CONTRAST");
  return stand != nullptr && std::strcmp(stand, "1") == 0;
}

}  // namespace thp::win32
