#pragma once

#include <windows.h>

#include <string>

// The box that ends a run: its message and an "Aceptar" button, as any
// message box, and "Mostrar detalles…", which opens the run's report below
// in a read-only text area that scrolls and copies (Ctrl+A, Ctrl+C). Whoever
// does not want the report only acknowledges the message.
namespace thp::win32 {

inline constexpr int kReportDetailsButton = 100;
inline constexpr int kReportDetailsText = 101;
inline constexpr int kReportMessage = 102;
inline constexpr const wchar_t* kShowDetails = L"Mostrar detalles\u2026";
inline constexpr const wchar_t* kHideDetails = L"Ocultar detalles";

// Shows the box modally over owner and returns once it is acknowledged.
void showReportBox(HWND owner, const std::wstring& caption, const std::wstring& message,
                   const std::wstring& details);

}  // namespace thp::win32
