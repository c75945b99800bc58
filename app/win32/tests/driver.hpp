#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A person's eyes and hands on Windows programs, for the dialog's tests: the
// windows a process shows, their texts and places, clicks, typed keys, and a
// window standing for the calling program's.
namespace thp::win32::testing {

inline constexpr DWORD kPatienceMs = 30000;

// Polls until find() gives a window, or patience runs out (null).
HWND waitForWindow(const std::function<HWND()>& find, DWORD patienceMs = kPatienceMs);
// Polls until ready() holds; false when patience runs out.
bool waitUntil(const std::function<bool()>& ready, DWORD patienceMs = kPatienceMs);

// The visible top-level window of process pid of that class (and title, when
// given).
HWND topLevel(DWORD pid, const wchar_t* windowClass, const wchar_t* title = nullptr);
// A descendant of window with that control id.
HWND descendant(HWND window, int id);
// Every descendant of window of that class, in order.
std::vector<HWND> descendants(HWND window, const wchar_t* windowClass);

// A window's text, of any process (its caption, or a control's content).
std::wstring textOf(HWND window);
std::wstring classOf(HWND window);
RECT screenRect(HWND window);
RECT clientOnScreen(HWND window);
// A window's rectangle relative to its parent's client area.
RECT placeInParent(HWND window);
// The window that has the keyboard in the thread that owns window.
HWND focusOf(HWND window);

// Clicks a button as the mouse would, without waiting for what it starts.
void click(HWND button);
// Brings window to the front and types keys as the keyboard would: virtual
// key codes, each pressed and released, with modifiers held around them.
void press(HWND window, std::vector<WORD> keys, std::vector<WORD> modifiers = {});

// A started program, ended at the latest when the object goes.
class Process {
 public:
  Process(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
          const std::map<std::wstring, std::wstring>& environment);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  DWORD id() const { return info_.dwProcessId; }
  // Waits for the program to end; false when it runs on past patience.
  bool waitForExit(DWORD patienceMs = kPatienceMs);

 private:
  PROCESS_INFORMATION info_{};
};

// A top-level window, as the calling program's, with its own thread and
// message loop.
class HostWindow {
 public:
  HostWindow(int clientWidth, int clientHeight);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
};

// The text of a message box or of the report box.
std::wstring messageText(HWND box);

}  // namespace thp::win32::testing
