/*
 * Lets tests see and drive Windows programs: it finds windows by polling and enumeration, reads
 * their text and geometry, clicks buttons, types keys, starts a program with a merged environment,
 * and hosts a top-level window on its own thread. Window lookups pass a small search struct as the
 * LPARAM of EnumWindows or EnumChildWindows, and a callback fills it in. waitUntil polls every 20
 * ms, and both waitForWindow and press build on it. HostWindow's destructor posts WM_CLOSE, which
 * ends the thread's message loop through WM_DESTROY, and only then joins the thread.
 */
#include "driver.hpp"

#include <future>

namespace thp::win32::testing {

bool waitUntil(const std::function<bool()>& ready, DWORD patienceMs) {
  const ULONGLONG end = GetTickCount64() + patienceMs;
  while (!ready()) {
    // ready() is always tried at least once. The test is strict, so a patience of 0 can still poll
    // again within the same tick.
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

HWND waitForWindow(const std::function<HWND()>& find, DWORD patienceMs) {
  HWND found = nullptr;
  // found holds the result of the last find() call, so on timeout it is the null that kept the
  // loop going.
  waitUntil([&] { return (found = find()) != nullptr; }, patienceMs);
  return found;
}

namespace {

struct Search {
  DWORD pid;
  const wchar_t* windowClass;
  const wchar_t* title;
  HWND found = nullptr;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Returning TRUE lets EnumWindows go on to the next window, so hidden windows and other
  // processes' windows are skipped.
  if (pid != search->pid || IsWindowVisible(window) == FALSE) return TRUE;
  if (classOf(window) != search->windowClass) return TRUE;
  if (search->title != nullptr && textOf(window) != search->title) return TRUE;
  search->found = window;
  // FALSE stops the enumeration, so the first match in EnumWindows order is the one returned.
  return FALSE;
}

struct Children {
  const wchar_t* windowClass;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM parameter) {
  auto* children = reinterpret_cast<Children*>(parameter);
  // A null class collects every descendant, and EnumChildWindows also reaches grandchildren.
  if (children->windowClass == nullptr || classOf(window) == children->windowClass)
    children->found.push_back(window);
  return TRUE;
}

INPUT key(WORD code, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = code;
  // Sets the scan code as well as the virtual key, as a physical keypress would.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

HWND topLevel(DWORD pid, const wchar_t* windowClass, const wchar_t* title) {
  Search search{pid, windowClass, title};
  EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> descendants(HWND window, const wchar_t* windowClass) {
  Children children{windowClass, {}};
  EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&children));
  return children.found;
}

HWND descendant(HWND window, int id) {
  for (HWND child : descendants(window, nullptr))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

std::wstring textOf(HWND window) {
  DWORD_PTR length = 0;
  // SMTO_ABORTIFHUNG with 5 s keeps a hung window from blocking the test; a failed call gives an
  // empty string.
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) == 0)
    return {};
  // The extra character is for the terminating null that WM_GETTEXT writes and counts in its
  // buffer size.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  // Trims to what was really copied, which drops the terminator and any shortfall.
  text.resize(copied);
  return text;
}

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT screenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT clientOnScreen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // A RECT is two POINTs; a null target maps the client rectangle to screen coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT placeInParent(HWND window) {
  RECT r = screenRect(window);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND focusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) == FALSE) return nullptr;
  return info.hwndFocus;
}

// Posted rather than sent, so it returns before the button's handler runs.
void click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void press(HWND window, std::vector<WORD> keys, std::vector<WORD> modifiers) {
  SetForegroundWindow(window);
  // The wait's result is ignored: after 5 s the keys are sent even if window never came to the
  // front.
  waitUntil([&] { return GetForegroundWindow() == window; }, 5000);
  std::vector<INPUT> inputs;
  for (WORD modifier : modifiers) inputs.push_back(key(modifier, false));
  for (WORD code : keys) {
    inputs.push_back(key(code, false));
    inputs.push_back(key(code, true));
  }
  // Modifiers are released in reverse: keys {A} with {Ctrl, Shift} give Ctrl down, Shift down, A
  // down, A up, Shift up, Ctrl up.
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) inputs.push_back(key(*m, true));
  // A single SendInput call so no other input lands between these events.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::wstring messageText(HWND box) {
  std::wstring text;
  for (HWND label : descendants(box, L"Static")) text += textOf(label);
  return text;
}

Process::Process(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                 const std::map<std::wstring, std::wstring>& environment) {
  // Only the program path is quoted; arguments are appended exactly as given.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::wstring& argument : arguments) line += L" " + argument;
  // This process's environment with the given variables set.
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      // The search starts at 1 so entries whose names begin with '=' keep that character in the
      // name.
      const auto equals = text.find(L'=', 1);
      if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  // Given variables replace inherited ones of the same name.
  for (const auto& [name, value] : environment) variables[name] = value;
  std::wstring block;
  // std::map emits the entries sorted by name; each ends with a null, and a final extra null ends
  // the block.
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  block += L'\0';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The program starts in its own folder. If creation fails, info_ stays zeroed, so id() is 0 and
  // waitForExit returns false.
  CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE,
                 CREATE_UNICODE_ENVIRONMENT, block.data(), program.parent_path().wstring().c_str(),
                 &startup, &info_);
}

Process::~Process() {
  if (info_.hProcess == nullptr) return;
  // A program still running is ended with exit code 1, with up to 5 s for it to go.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool Process::waitForExit(DWORD patienceMs) {
  return info_.hProcess != nullptr &&
         WaitForSingleObject(info_.hProcess, patienceMs) == WAIT_OBJECT_0;
}

namespace {

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // Ends the host thread's GetMessageW loop.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HostWindow::HostWindow(int clientWidth, int clientHeight) {
  std::promise<HWND> created;
  // The promise is captured by reference; the constructor waits on its future before returning.
  thread_ = std::thread([&created, clientWidth, clientHeight] {
    WNDCLASSEXW hostClass{};
    hostClass.cbSize = sizeof hostClass;
    hostClass.lpfnWndProc = hostProc;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    hostClass.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    hostClass.lpszClassName = L"THPTestHost";
    RegisterClassExW(&hostClass);
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, clientWidth, clientHeight};
    // Grows the rectangle from the requested client size to the outer window size.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"THPTestHost", L"Horvalen (ventana de prueba)", style, 40, 40,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    created.set_value(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  });
  // Blocks until the thread has created and shown the window.
  window_ = created.get_future().get();
}

HostWindow::~HostWindow() {
  // WM_CLOSE leads to WM_DESTROY, whose PostQuitMessage ends the loop so join can return.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

}  // namespace thp::win32::testing
