// The dialog built inside the test's own process, where Wine lets a test ask
// what another process cannot: the accessible objects a screen reader gets
// (Wine 8 gives E_NOINTERFACE to AccessibleObjectFromWindow from another
// process), and how the panels are painted when high contrast comes on while
// the dialog is open.
#include <gtest/gtest.h>

#include <windows.h>
// windows.h first: the others rely on its types.
#include <objbase.h>
#include <oleacc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/flow/layout.hpp"
#include "app/win32/MainForm.hpp"
#include "app/win32/gradient_panel.hpp"
#include "app/win32/report_box.hpp"
#include "app/win32/text.hpp"
#include "app/win32/window_handles.hpp"
#include "base/error.hpp"
#include "driver.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::win32::testing {
namespace {

namespace layout = flow::layout;

// What a screen reader reads of a window: its accessible name and description.
struct Read {
  std::wstring name, description;
};

std::wstring take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

Read readAloud(HWND window) {
  IAccessible* object = nullptr;
  const HRESULT found =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&object));
  if (FAILED(found) || object == nullptr) {
    ADD_FAILURE() << "AccessibleObjectFromWindow: 0x" << std::hex << found;
    return {};
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr, description = nullptr;
  object->get_accName(self, &name);
  object->get_accDescription(self, &description);
  object->Release();
  return {take(name), take(description)};
}

// A top-level window of this process of that class.
HWND ownWindow(const wchar_t* windowClass) {
  for (HWND w = FindWindowExW(nullptr, nullptr, windowClass, nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, windowClass, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (runningUnderWine() && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0)
      GTEST_SKIP() << "No X display (Xvfb is not installed): the dialog cannot be shown";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    form_ = std::make_unique<TMForm>(GetModuleHandleW(nullptr), std::vector<std::string>{},
                                     dir_.path());
    window_ = ownWindow(kFormClass);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    form_.reset();
    // The closed dialog posted WM_QUIT, which would end the next test's
    // modal loops at once.
    MSG left;
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
    _putenv_s("THP_HIGH_CONTRAST", "");
    CoUninitialize();
  }

  HWND control(std::string_view name) const { return descendant(window_, controlId(name)); }

  testsupport::ScratchDir dir_{"thp-in-process"};
  std::unique_ptr<TMForm> form_;
  HWND window_ = nullptr;
};

TEST_F(InProcess, EveryControlTellsScreenReadersWhatItDoes) {
  for (const layout::Control& c : layout::controls()) {
    SCOPED_TRACE(std::string(c.name));
    HWND window = control(c.name);
    ASSERT_NE(window, nullptr);
    const Read read = readAloud(window);
    EXPECT_EQ(read.name, widen(c.accessibleName));
    if (!c.accessibleDescription.empty()) {
      EXPECT_EQ(read.description, widen(c.accessibleDescription));
    }
    if (!c.caption.empty()) {
      EXPECT_EQ(textOf(window), widen(c.caption)) << "it still shows its caption";
    }
  }
  EXPECT_EQ(readAloud(control("BExportar")).name,
            L"Aceptar: transformar datos desde PLADUNA hacia Horvalen");
}

// The report's text area as read while its box is open, by a timer of the
// test that runs inside the box's modal loop.
Read reportArea;
bool reportBoxSeen = false;

VOID CALLBACK readReportBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = ownWindow(L"#32770");
  if (box == nullptr || reportBoxSeen) return;
  reportBoxSeen = true;
  reportArea = readAloud(GetDlgItem(box, kReportDetailsText));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(InProcess, TheReportsTextAreaIsNamed) {
  reportArea = {};
  reportBoxSeen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, readReportBox);
  form_->showReport("Proceso finalizado", "Registros escritos:\n");
  KillTimer(nullptr, timer);
  ASSERT_TRUE(reportBoxSeen) << "the report box did not open";
  EXPECT_EQ(reportArea.name, widen(layout::kReportName));
  EXPECT_EQ(reportArea.description, widen(layout::kReportDescription));
}

bool closeTo(COLORREF a, layout::Rgb b) {
  return std::abs(GetRValue(a) - b.red) <= 4 && std::abs(GetGValue(a) - b.green) <= 4 &&
         std::abs(GetBValue(a) - b.blue) <= 4;
}

// The colour a panel paints at one of its points.
COLORREF paintedAt(HWND panel, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  RECT area;
  GetClientRect(panel, &area);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right, area.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  paintGradient(panel, dc);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

// High contrast switched on while the dialog is open (under Wine through the
// stand-in the view reads, since Wine has no such setting): the dialog
// repaints, the panels take the system's button face, the version label the
// system's text colour instead of red.
TEST_F(InProcess, HighContrastIsFollowedWhileTheDialogIsOpen) {
  if (!runningUnderWine())
    GTEST_SKIP() << "On Windows, switch high contrast on by hand (Alt+left Shift+Print Screen)";
  ShowWindow(window_, SW_SHOWNA);
  UpdateWindow(window_);
  HWND panel = control("Draw3D2");
  const layout::Rgb start = layout::control("Draw3D2").gradient[0];
  EXPECT_TRUE(closeTo(paintedAt(panel, 5, 1), start)) << "the gradient's start";

  _putenv_s("THP_HIGH_CONTRAST", "1");
  SendMessageW(window_, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(panel, &pending, FALSE)) << "the panel is to be painted again";
  EXPECT_EQ(paintedAt(panel, 5, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(paintedAt(panel, 5, 120), GetSysColor(COLOR_BTNFACE));

  HDC dc = GetDC(window_);
  SendMessageW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control("Label1")));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT)) << "the version label, not red";
  _putenv_s("THP_HIGH_CONTRAST", "");
  SendMessageW(window_, WM_SYSCOLORCHANGE, 0, 0);
  SendMessageW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control("Label1")));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0)) << "red again once it is off";
  ReleaseDC(window_, dc);
  EXPECT_TRUE(closeTo(paintedAt(panel, 5, 1), start));
}

// The dialog destroyed by its owner rather than closed (a creation that
// stopped with an error) takes its window with it and posts no WM_QUIT, which
// would end at once the message box that reports the error.
TEST_F(InProcess, DestroyingTheDialogEndsNoMessageLoop) {
  MSG left;
  while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
  form_.reset();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// What Windows does not make is said in the user's words; a class that this
// process registered before is no failure.
TEST(WindowHandles, AClassOrAWindowThatWindowsDoesNotMakeIsSaid) {
  const std::string noWindow = "No se puede crear la ventana del diálogo.";
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"THPTestWindow";
  EXPECT_NO_THROW(registerWindowClass(windowClass));
  EXPECT_NO_THROW(registerWindowClass(windowClass)) << "registered before";

  WNDCLASSEXW unsized = windowClass;
  unsized.cbSize = 0;
  unsized.lpszClassName = L"THPUnsizedWindow";
  try {
    registerWindowClass(unsized);
    ADD_FAILURE() << "a class Windows refuses";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), noWindow);
  }
  try {
    created(CreateWindowExW(0, L"THPNoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr));
    ADD_FAILURE() << "a window of no class";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), noWindow);
  }
  const WindowOwner made(
      created(CreateWindowExW(0, L"THPTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr)));
  EXPECT_TRUE(IsWindow(made.get()));
}

}  // namespace
}  // namespace thp::win32::testing
