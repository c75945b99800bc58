#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// Owners of what the dialog asks Windows to make, so that nothing leaks when
// creating it stops half-way with an error, and the checks that tell the user
// when Windows made nothing.
namespace thp::win32 {

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyIconHandle {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
// A window whose procedure reaches its object through GWLP_USERDATA is cut
// loose from it first: the messages of its destruction then go to
// DefWindowProcW, never to an object that is itself being destroyed.
struct DestroyDetachedWindow {
  void operator()(HWND window) const {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
};

using FontOwner = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;
using IconOwner = std::unique_ptr<std::remove_pointer_t<HICON>, DestroyIconHandle>;
using WindowOwner = std::unique_ptr<std::remove_pointer_t<HWND>, DestroyDetachedWindow>;

// Registers a window class; one already registered by this process (a second
// dialog in the same process) is fine. Throws thp::Error otherwise.
void registerWindowClass(const WNDCLASSEXW& windowClass);

// The window CreateWindowExW made; throws thp::Error when it made none.
HWND created(HWND window);

}  // namespace thp::win32
