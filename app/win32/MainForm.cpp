/*
 * Draws the layout's controls as one Win32 dialog window scaled to the screen's DPI, and hands
 * every click, Return and F1 to a flow object; the flow calls back through the view methods for
 * the file dialog, messages, busy cursor, panel arrangement and help. The constructor creates the
 * window, whose procedure links it to the object on WM_NCCREATE, then the fonts, then the
 * controls, then runs the flow's creation steps. run() drives the message loop, where dialogKey
 * takes F1, Tab and the arrows before the dialog manager sees them. A control's id is
 * kFirstControlId plus its index in the layout, so onCommand maps an id back to its layout entry.
 * embedInto either makes the window a child of the caller's window or, under Wine, an owned popup
 * that a timer keeps over the caller.
 */
#include "app/win32/MainForm.hpp"

#include <commdlg.h>

#include <cstdlib>

#include "app/win32/accessibility.hpp"
#include "app/win32/glyphs.hpp"
#include "app/win32/gradient_panel.hpp"
#include "app/win32/high_contrast.hpp"
#include "app/win32/report_box.hpp"
#include "app/win32/text.hpp"
#include "app/win32/window_handles.hpp"
#include "base/error.hpp"
#include "storage/platform.hpp"

namespace thp::win32 {
namespace {

namespace layout = flow::layout;

constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL
// The timer that runs followCaller every kFollowCallerMs milliseconds; embedInto sets it only in
// owned mode.
constexpr UINT_PTR kFollowCallerTimer = 1;
constexpr UINT kFollowCallerMs = 100;

// The key under which fonts_ keeps a font: family "F" at 12 pixels gives "F/12", or "F/12/bold"
// when bold, so controls asking for the same family, height and weight share one handle.
std::string fontKey(const layout::Font& font) {
  return std::string(font.family) + '/' + std::to_string(font.pixelHeight) +
         (font.bold ? "/bold" : "");
}

// The filter as the file dialog takes it: "description\0patterns\0\0".
std::wstring filterList(const FileOpenDialog& dialog) {
  // Each separator is pushed as its own character because a wide literal would stop at the first
  // NUL; c_str() then adds one more terminator after the final pair.
  std::wstring list = widen(dialog.filterDescription);
  list.push_back(L'\0');
  list += widen(dialog.filterPatterns);
  list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

// HtmlHelpW, from hhctrl.ocx loaded on first use: a Windows without HTML Help
// (some server editions) still runs the dialog.
using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
// The three HTML Help commands used: show the table of contents, open the topic of a context id,
// and close every viewer this process opened.
constexpr UINT kHhDisplayToc = 0x0001;
constexpr UINT kHhHelpContext = 0x000F;
constexpr UINT kHhCloseAll = 0x0012;

HtmlHelpFunction htmlHelp() {
  // Resolved once, on the first call, through a function-local static; the library is never freed,
  // so the pointer stays valid for the process. It is null when hhctrl.ocx or its export is
  // missing, and every caller checks for that.
  static const HtmlHelpFunction function = [] {
    HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    return library == nullptr ? nullptr
                              : reinterpret_cast<HtmlHelpFunction>(
                                    reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")));
  }();
  return function;
}

}  // namespace

// A linear search of the layout by name: index i gives kFirstControlId + i, so the control at
// index 2 gets 102. An unknown name gives 0, which no control has.
int controlId(std::string_view name) {
  const auto& all = layout::controls();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return kFirstControlId + static_cast<int>(i);
  return 0;
}

// Wine's ntdll exports wine_get_version and Windows' does not; ntdll is already loaded in every
// process, so GetModuleHandleW finds it without loading anything.
bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TMForm::TMForm(HINSTANCE instance, const std::vector<std::string>& arguments,
               const std::filesystem::path& programDirectory)
    : instance_(instance), flow_(*this, programDirectory) {
  // The DPI is read once, from the screen; scaled() applies it to every layout length, and dpi_ is
  // set nowhere else.
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  WNDCLASSEXW formClass{};
  formClass.cbSize = sizeof formClass;
  formClass.lpfnWndProc = windowProc;
  // A dialog's window: the dialog manager (DefDlgProcW) moves the focus, the
  // default button and the focus cues together on WM_NEXTDLGCTL.
  formClass.cbWndExtra = DLGWINDOWEXTRA;
  formClass.hInstance = instance;
  formClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  formClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  formClass.lpszClassName = kFormClass;
  registerWindowClass(formClass);
  registerGradientPanelClass(instance);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // The client rectangle is scaled first and then grown by AdjustWindowRectEx to the frame for
  // this style, so the client area is exactly the layout's scaled width and height.
  RECT frame{0, 0, scaled(layout::kClientWidth), scaled(layout::kClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The window procedure takes the window into window_ as it is created.
  created(CreateWindowExW(0, kFormClass, widen(layout::kCaption).c_str(), style,
                          scaled(layout::kLeft), scaled(layout::kTop), frame.right - frame.left,
                          frame.bottom - frame.top, nullptr, nullptr, instance, this));
  SetWindowContextHelpId(window_.get(), layout::kHelpContext);
  // Fonts come before controls because createControls fetches each control's font with fonts_.at,
  // which throws for a key that createFonts did not add.
  createFonts();
  createControls();

  // The flow's creation steps run last, once the window and every control exist, so any view
  // method the flow calls finds them.
  flow_.FormCreate(arguments);
}

TMForm::~TMForm() {
  window_.reset();
  // window_ is destroyed explicitly first; then HH_CLOSE_ALL shuts any viewer that openHelp
  // opened, which is skipped when HTML Help could not be loaded.
  if (HtmlHelpFunction help = htmlHelp(); help != nullptr) help(nullptr, nullptr, kHhCloseAll, 0);
}

// MulDiv rounds to the nearest integer: at 144 DPI a length of 16 becomes 16 * 144 / 96 = 24.
int TMForm::scaled(int length) const { return MulDiv(length, dpi_, USER_DEFAULT_SCREEN_DPI); }

RECT TMForm::scaled(const layout::Rect& place) const {
  return RECT{scaled(place.left), scaled(place.top), scaled(place.left + place.width),
              scaled(place.top + place.height)};
}

void TMForm::place(HWND window, const layout::Rect& where) const {
  const RECT r = scaled(where);
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMForm::createFonts() {
  // Each distinct key gets one font: later controls with the same key return early. A negative
  // height asks for the character height in pixels rather than the cell height.
  auto add = [this](const layout::Font& font) {
    const std::string key = fontKey(font);
    if (fonts_.count(key) != 0) return;
    fonts_[key].reset(
        CreateFontW(-scaled(font.pixelHeight), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, widen(font.family).c_str()));
  };
  add(layout::kDialogFont);
  for (const layout::Control& c : layout::controls())
    if (c.font != nullptr) add(*c.font);
}

void TMForm::createControls() {
  // Button glyphs are 16 layout pixels, scaled like every other length.
  const int glyphSize = scaled(16);
  // Created in the layout's order, each raised over those before it, so the
  // two upper panels lie in front of the strip.
  for (const layout::Control& c : layout::controls()) {
    // A parent is looked up in controls_, so it must come earlier in the layout than its children.
    HWND parent = c.parent.empty() ? window_.get() : control(c.parent);
    const std::wstring caption = widen(c.caption);
    const RECT r = scaled(c.place);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    const wchar_t* windowClass = L"Button";
    DWORD style = child | BS_PUSHBUTTON | WS_TABSTOP;
    DWORD extended = 0;
    // Only gradient panels get these colours, as creation data; every other kind is created with
    // null.
    GradientColours colours{c.gradient[0], c.gradient[1], c.gradient[2]};
    void* creation = nullptr;
    // Every kind but panels and labels keeps the push-button class and style set above; OK and
    // Close buttons differ only by the glyph added below.
    switch (c.kind) {
      case layout::Kind::GradientPanel:
        windowClass = kGradientPanelClass;
        style = child;
        // WS_EX_CONTROLPARENT lets the dialog manager reach the buttons inside the panel.
        extended = WS_EX_CONTROLPARENT;
        creation = &colours;
        break;
      case layout::Kind::Label:
        windowClass = L"Static";
        // SS_NOPREFIX shows an ampersand as it is instead of as a mnemonic underline.
        style = child | SS_NOPREFIX | (c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        break;
      default:
        break;
    }
    HWND window = created(CreateWindowExW(
        extended, windowClass, caption.c_str(), style, r.left, r.top, r.right - r.left,
        r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(c.name))),
        instance_, creation));
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Each control gets its own font or the dialog's; fonts_ keeps the handle alive as long as the
    // control.
    SendMessageW(
        window, WM_SETFONT,
        reinterpret_cast<WPARAM>(fonts_.at(fontKey(c.font ? *c.font : layout::kDialogFont)).get()),
        FALSE);
    // A button does not destroy an image set with BM_SETIMAGE, so the icon is kept in glyphs_ for
    // the life of the form.
    IconOwner glyph;
    if (c.kind == layout::Kind::OkButton) glyph.reset(okGlyph(glyphSize));
    if (c.kind == layout::Kind::CloseButton) glyph.reset(closeGlyph(glyphSize));
    if (glyph) {
      SendMessageW(window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph.get()));
      glyphs_.push_back(std::move(glyph));
    }
    if (c.helpContext != 0) SetWindowContextHelpId(window, static_cast<DWORD>(c.helpContext));
    setAccessibleText(window, widen(c.accessibleName), widen(c.accessibleDescription));
    // controls_ maps layout names to handles; control(), nameOf and the colour-change loop all
    // read it.
    controls_.add(c.name, window);
  }
  // The focus for both panels shown; run() gives it to that control once the window is visible.
  lastFocus_ = control(layout::initialFocus(flow::Panels::Both));
}

HWND TMForm::control(std::string_view name) const { return controls_.at(name); }

// While the window is still hidden, such as during the flow's creation steps, dialogs get no
// owner; messageBox then makes its box task-modal and brings it to the front.
HWND TMForm::owner() const {
  return window_.get() != nullptr && IsWindowVisible(window_.get()) ? window_.get() : nullptr;
}

int TMForm::run() {
  ShowWindow(window_.get(), SW_SHOW);
  UpdateWindow(window_.get());
  focus(lastFocus_);
  MSG msg{};
  // GetMessageW gives 0 on WM_QUIT and -1 on failure, and both end the loop; the exit code is
  // WM_QUIT's wParam, which is 0 from the PostQuitMessage in WM_DESTROY.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // dialogKey goes first, so F1, Tab and the arrows never reach IsDialogMessageW.
    if (dialogKey(msg)) continue;
    if (window_.get() != nullptr && IsDialogMessageW(window_.get(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

bool TMForm::dialogKey(const MSG& msg) {
  // Only key-downs aimed at the form or one of its descendants; F1 or Tab held with Control or Alt
  // falls through to the dialog manager, while the arrows are swallowed whatever the modifiers.
  if (window_.get() == nullptr || msg.message != WM_KEYDOWN) return false;
  if (msg.hwnd != window_.get() && IsChild(window_.get(), msg.hwnd) == FALSE) return false;
  // GetKeyState is negative while its key is held down.
  const bool modified = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  if (msg.wParam == VK_F1 && !modified) {
    // The flow gets the name of the focused control, so it can open the help topic that belongs to
    // it.
    flow_.helpRequested(controls_.nameOf(GetFocus()));
    return true;
  }
  if (msg.wParam == VK_TAB && !modified) {
    moveFocus(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  // The arrows move nothing: the dialog manager would walk the windows'
  // stacking, not the layout's order.
  return msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP ||
         msg.wParam == VK_DOWN;
}

void TMForm::focus(HWND control) {
  // TRUE in lParam makes wParam a window handle rather than a forward or backward flag; the dialog
  // manager then moves the default button and the focus cues along with the focus.
  SendMessageW(window_.get(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// Tab walks the buttons in the layout's order, skipping hidden ones; the
// dialog manager's own walk would follow the windows' stacking instead.
void TMForm::moveFocus(bool backwards) {
  const auto& order = layout::tabOrder();
  const int count = static_cast<int>(order.size());
  // current stays -1 when the focus is on no control of the tab order.
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (control(order[static_cast<std::size_t>(i)]) == GetFocus()) current = i;
  // With 4 controls and the focus on the last (3), forward step 1 gives (3 + 1 + 8) % 4 = 0, the
  // first; with no focused control, forward starts at index 0 and backward at index 3. Adding 2 *
  // count keeps the sum non-negative, and the last step reaches the current control itself, so if
  // nothing else is visible and enabled the focus stays where it is.
  for (int step = 1; step <= count; ++step) {
    const int next =
        ((current < 0 ? (backwards ? 0 : -1) : current) + (backwards ? -step : step) + 2 * count) %
        count;
    HWND candidate = control(order[static_cast<std::size_t>(next)]);
    if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
      focus(candidate);
      return;
    }
  }
}

void TMForm::onCommand(int id) {
  const auto& all = layout::controls();
  if (id == IDOK) {  // Return, with no default button: the focused control
    if (const std::string_view focused = controls_.nameOf(GetFocus()); !focused.empty())
      flow_.activate(layout::control(focused).action);
    return;
  }
  // Control id 103 gives index 3; IDOK was handled above and IDCANCEL (2) gives a negative index.
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(all.size())) return;  // IDCANCEL: Escape stays
  flow_.activate(all[static_cast<std::size_t>(index)].action);
}

LRESULT CALLBACK TMForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message that carries lpCreateParams, here the form passed by the
  // constructor; storing it in the window's user data lets every later message find the form.
  // Messages that arrive earlier get default handling.
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TMForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_.reset(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TMForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefDlgProcW(window, message, wParam, lParam);
  // The last message a window gets: the link is cut, and window_ gives up the handle without
  // destroying it again.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->window_.release();  // Windows destroys it
    return DefDlgProcW(window, message, wParam, lParam);
  }
  return form->handle(message, wParam, lParam);
}

LRESULT TMForm::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Clicks from buttons, and commands sent with no control window; other notifications are
      // ignored.
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) onCommand(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Transparent text and a null brush let the gradient panel behind a label show through it.
      SetBkMode(dc, TRANSPARENT);
      // In high contrast every label takes the system's text colour.
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      const std::string_view label = controls_.nameOf(reinterpret_cast<HWND>(lParam));
      // Outside high contrast, a label whose layout entry has a colour uses it; other labels keep
      // the system text colour set above.
      if (!highContrast() && !label.empty())
        if (const auto& colour = layout::control(label).colour)
          SetTextColor(dc, RGB(colour->red, colour->green, colour->blue));
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      followSystemColours(message, wParam, lParam);
      return 0;
    case WM_CTLCOLORBTN:
      // A null brush here leaves the area around each button unfilled, so the panel behind shows
      // there too.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_ACTIVATE:
      // The focused button is kept while another window is active.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_.get(), focus)) lastFocus_ = focus;
      } else if (lastFocus_ != nullptr) {
        focus(lastFocus_);
      }
      return 0;
    case WM_SETCURSOR:
      // While busy, each WM_SETCURSOR over the window puts up the wait cursor and returns TRUE, so
      // default handling does not restore the class's arrow.
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_HELP:
      return TRUE;  // F1 is answered in the message loop, with its context
    case WM_TIMER:
      if (wParam == kFollowCallerTimer) followCaller();
      return 0;
    case WM_CLOSE:
      // The flow decides whether the dialog may close; when it refuses, nothing is destroyed and
      // the dialog stays. Otherwise WM_DESTROY posts WM_QUIT, which ends run().
      if (flow_.FormClose()) DestroyWindow(window_.get());
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefDlgProcW(window_.get(), message, wParam, lParam);
}

bool TMForm::embedInto(std::uint32_t window) {
  // The caller's window arrives as a 32-bit number and is widened through uintptr_t to a handle,
  // since window handles keep their meaning in 32 bits even in 64-bit processes.
  HWND caller = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  if (IsWindow(caller) == FALSE) return false;
  caller_ = caller;
  const int width = scaled(layout::kClientWidth), height = scaled(layout::kClientHeight);
  // Wine does not paint a child window of another process: there the dialog
  // shows itself as a borderless window owned by the caller, over its client
  // area. THP_EMBED_AS_CHILD makes it a true child under Wine too.
  const char* asChild = std::getenv("THP_EMBED_AS_CHILD");
  // Under Wine any value other than exactly "1", such as "0" or "yes", keeps the owned mode;
  // outside Wine the child mode is always used.
  ownedByCaller_ = runningUnderWine() && (asChild == nullptr || std::string(asChild) != "1");
  if (ownedByCaller_) {
    // Owned mode: a borderless popup owned by the caller's top-level window, placed at the screen
    // position of the caller's client origin; the timer then keeps it there.
    SetWindowLongPtrW(window_.get(), GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_CLIPCHILDREN));
    SetWindowLongPtrW(window_.get(), GWLP_HWNDPARENT,
                      reinterpret_cast<LONG_PTR>(GetAncestor(caller_, GA_ROOT)));
    POINT origin{0, 0};
    ClientToScreen(caller_, &origin);
    SetWindowPos(window_.get(), HWND_TOP, origin.x, origin.y, width, height,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
    SetTimer(window_.get(), kFollowCallerTimer, kFollowCallerMs, nullptr);
  } else {
    // Child mode: a true child placed at the caller's client origin; WS_EX_CONTROLPARENT lets the
    // caller's dialog manager tab into its buttons, and SWP_FRAMECHANGED applies the new styles.
    SetWindowLongPtrW(window_.get(), GWL_STYLE, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(window_.get(), GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    SetParent(window_.get(), caller_);
    SetWindowPos(window_.get(), HWND_TOP, 0, 0, width, height, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  return true;
}

void TMForm::followSystemColours(UINT message, WPARAM wParam, LPARAM lParam) {
  // Common controls learn of new system colours only from their top-level
  // window.
  if (message == WM_SYSCOLORCHANGE)
    for (const auto& [name, window] : controls_) SendMessageW(window, message, wParam, lParam);
  // Everything is redrawn, children and frame included, so the WM_CTLCOLOR answers pick up the new
  // system colours and the new high-contrast state.
  RedrawWindow(window_.get(), nullptr, nullptr,
               RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TMForm::followCaller() {
  // The owned popup is moved only when the caller's client origin has moved, so most ticks do no
  // more than read two positions.
  if (!ownedByCaller_ || window_.get() == nullptr) return;
  if (IsWindow(caller_) == FALSE) {  // the caller is gone, and a child would be with it
    // Destroying the window posts WM_QUIT through WM_DESTROY, so the dialog ends with its caller.
    DestroyWindow(window_.get());
    return;
  }
  POINT origin{0, 0};
  ClientToScreen(caller_, &origin);
  RECT now;
  GetWindowRect(window_.get(), &now);
  if (now.left != origin.x || now.top != origin.y)
    SetWindowPos(window_.get(), nullptr, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMForm::arrangePanels(flow::Panels panels) {
  // Each panel of the arrangement is shown without activation or hidden, moved to its place and,
  // where the layout says so, raised over the others.
  for (const layout::PanelPlace& panel : layout::panelsFor(panels)) {
    HWND window = control(panel.name);
    ShowWindow(window, panel.visible ? SW_SHOWNA : SW_HIDE);
    place(window, panel.place);
    if (panel.inFront)
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The focus goes to the first control the layout names for this arrangement and is remembered
  // for reactivation.
  lastFocus_ = control(layout::initialFocus(panels));
  focus(lastFocus_);
}

void TMForm::openHelp(const std::filesystem::path& file, std::optional<int> context) {
  // Throws Error when HTML Help is missing or when the viewer opens no window; with a context the
  // viewer shows that topic, without one the table of contents.
  const std::string name = platform::displayPath(file);
  HtmlHelpFunction help = htmlHelp();
  if (help == nullptr)
    throw Error("No se puede abrir la ayuda \"" + name +
                "\": falta en este equipo la Ayuda HTML de Windows (hhctrl.ocx).");
  const std::wstring path = file.wstring();
  HWND viewer =
      context ? help(window_.get(), path.c_str(), kHhHelpContext, static_cast<DWORD_PTR>(*context))
              : help(window_.get(), path.c_str(), kHhDisplayToc, 0);
  if (viewer == nullptr) throw Error("No se puede abrir la ayuda \"" + name + "\".");
}

std::optional<std::filesystem::path> TMForm::chooseExchangeDocument(
    const FileOpenDialog& description) {
  // The proposed name padded with NULs to 32768 wide characters, the buffer into which the dialog
  // writes the chosen path; reading it back through c_str() stops at the first NUL and drops the
  // padding.
  std::wstring name = description.fileName.wstring();
  name.resize(32768, L'\0');
  const std::wstring filter = filterList(description);
  const std::wstring title = widen(description.title);
  const std::wstring defaultExt = widen(description.defaultExt);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = defaultExt.c_str();
  // The name typed need not exist: the run reports a missing document itself.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  // FALSE covers both a cancel and a failure of the dialog, and both give nullopt.
  if (GetOpenFileNameW(&dialog) == FALSE) return std::nullopt;
  return std::filesystem::path(name.c_str());
}

int TMForm::messageBox(std::string_view text, UINT style) {
  HWND boxOwner = owner();
  // The text's line ends become CR LF; with no owner, MB_TASKMODAL and MB_SETFOREGROUND keep the
  // box from opening behind other windows.
  return MessageBoxW(boxOwner, withCrLf(widen(text)).c_str(), widen(flow::kTitle).c_str(),
                     style | (boxOwner == nullptr ? MB_TASKMODAL | MB_SETFOREGROUND : 0));
}

void TMForm::showMessage(std::string_view message) { messageBox(message, MB_OK); }

void TMForm::showError(std::string_view message) { messageBox(message, MB_OK | MB_ICONERROR); }

void TMForm::showReport(std::string_view message, std::string_view details) {
  showReportBox(owner(), widen(flow::kTitle), withCrLf(widen(message)), widen(details));
}

void TMForm::setBusy(bool busy) {
  busy_ = busy;
  // SetCursor changes the cursor at once; WM_SETCURSOR keeps it in place while busy_ is set.
  SetCursor(LoadCursorW(nullptr, busy_ ? IDC_WAIT : IDC_ARROW));
}

// Posted, not sent, so the close runs after the current handler returns and passes through the
// flow's FormClose check like the window's own close button.
void TMForm::closeDialog() { PostMessageW(window_.get(), WM_CLOSE, 0, 0); }

}  // namespace thp::win32
