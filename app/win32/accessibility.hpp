#pragma once

#include <windows.h>

#include <string>

// What a screen reader says of a control. Screen readers ask a window for its
// IAccessible with WM_GETOBJECT; a control given words here answers with the
// standard object of its kind (CreateStdAccessibleObject: role, state, place,
// default action as always) whose name and description are these words. The
// two "Aceptar" buttons thus say which way they transfer while they show
// "Aceptar". COM must be initialised on the thread that owns the window.
namespace thp::win32 {

// description may be empty: the standard object's then stays.
void setAccessibleText(HWND window, std::wstring name, std::wstring description);

}  // namespace thp::win32
