/*
 * Turns Windows' failures to register a window class or create a window into thp::Error with one
 * user message.
 */
#include "app/win32/window_handles.hpp"

#include "base/error.hpp"

namespace thp::win32 {
namespace {

constexpr const char* kNoWindow = "No se puede crear la ventana del diálogo.";

}  // namespace

void registerWindowClass(const WNDCLASSEXW& windowClass) {
  // RegisterClassExW returns 0 both for real failures and for a class already registered; only the
  // first throws.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw Error(kNoWindow);
}

HWND created(HWND window) {
  if (window == nullptr) throw Error(kNoWindow);
  return window;
}

}  // namespace thp::win32
