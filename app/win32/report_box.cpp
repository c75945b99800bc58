/*
 * Shows a modal box built from an in-memory dialog template. It has a message label, a hidden
 * read-only report, a details toggle and OK. showReportBox assembles the template and passes a
 * BoxText pointing at the caller's strings, which boxProc reads only in WM_INITDIALOG while the
 * call blocks. arrange resizes the controls and the box between the folded and unfolded layouts in
 * dialog units. centreOver then recentres the box over its owner. The report edit is subclassed
 * for Ctrl+A from creation to WM_DESTROY.
 */
#include "app/win32/report_box.hpp"

#include <commctrl.h>

#include <vector>

#include "app/flow/layout.hpp"
#include "app/win32/accessibility.hpp"
#include "app/win32/text.hpp"

namespace thp::win32 {
namespace {

struct BoxText {
  const std::wstring* message;
  const std::wstring* details;
};

// A dialog template built in memory: the box needs no resource file.
class Template {
 public:
  // Writes the DLGTEMPLATE header WORD by WORD; countAt_ keeps the item count's index so each
  // control() can increase it.
  Template(DWORD style, const std::wstring& caption, short width, short height) {
    align();
    add(LOWORD(style), HIWORD(style));
    add(0, 0);  // extended style
    countAt_ = data_.size();
    add(0);                    // number of controls, counted below
    add(0, 0, width, height);  // x, y, cx, cy
    add(0, 0);                 // no menu, the default class
    text(caption);
    // Present only because the style includes DS_SETFONT.
    add(8);  // the font's point size, then its name
    text(L"MS Shell Dlg");
  }

  void control(DWORD style, short x, short y, short width, short height, WORD id, WORD atomClass,
               const std::wstring& caption = {}) {
    align();
    style |= WS_CHILD;
    add(LOWORD(style), HIWORD(style));
    add(0, 0);  // extended style
    add(static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(width),
        static_cast<WORD>(height));
    add(id);
    // 0xFFFF then an atom names a predefined class: button, edit or static.
    add(0xFFFF, atomClass);
    text(caption);
    add(0);  // no creation data
    ++data_[countAt_];
  }

  // The pointer is invalidated by any later control(), since data_ may reallocate.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

 private:
  template <class... Words>
  void add(Words... words) {
    (data_.push_back(static_cast<WORD>(words)), ...);
  }
  void text(const std::wstring& value) {
    for (const wchar_t c : value) data_.push_back(static_cast<WORD>(c));
    data_.push_back(0);
  }
  // Templates and every item start on a DWORD boundary.
  void align() {
    if (data_.size() % 2 != 0) data_.push_back(0);
  }

  std::vector<WORD> data_;
  std::size_t countAt_ = 0;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
// Sizes in dialog units; the compact one matches the template's control places.
constexpr short kCompactWidth = 230, kCompactHeight = 60;
constexpr short kExpandedWidth = 340, kExpandedHeight = 220;

RECT dialogUnits(HWND box, int left, int top, int width, int height) {
  RECT r{left, top, left + width, top + height};
  // Converts to pixels by the box's font, so layouts scale with it.
  MapDialogRect(box, &r);
  return r;
}

void place(HWND box, int id, int left, int top, int width, int height) {
  const RECT r = dialogUnits(box, left, top, width, height);
  SetWindowPos(GetDlgItem(box, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lays the box out folded (the message and its buttons) or unfolded (the
// report between them), keeping its top-left corner.
void arrange(HWND box, bool expanded) {
  const int width = expanded ? kExpandedWidth : kCompactWidth;
  const int height = expanded ? kExpandedHeight : kCompactHeight;
  // Compact: 230 × 60, buttons at y 38, OK at x 170. Expanded: 340 × 220, report 320 × 158 at y
  // 32, buttons at y 198.
  place(box, kReportMessage, 10, 10, width - 20, 16);
  place(box, kReportDetailsText, 10, 32, width - 20, height - 62);
  place(box, kReportDetailsButton, 10, height - 22, 90, 14);
  place(box, IDOK, width - 60, height - 22, 50, 14);
  ShowWindow(GetDlgItem(box, kReportDetailsText), expanded ? SW_SHOW : SW_HIDE);
  SetDlgItemTextW(box, kReportDetailsButton, expanded ? kHideDetails : kShowDetails);

  RECT frame = dialogUnits(box, 0, 0, width, height);
  // Grows the client size by the caption and frame, so the client area is exactly width × height.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
}

void centreOver(HWND box, HWND owner) {
  RECT area{}, self{};
  GetWindowRect(box, &self);
  // With no owner or no owner rectangle, the box centres on the work area.
  if (owner == nullptr || !GetWindowRect(owner, &area))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = self.right - self.left, height = self.bottom - self.top;
  SetWindowPos(box, nullptr, (area.left + area.right - width) / 2,
               (area.top + area.bottom - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Ctrl+A selects the whole report: multi-line edit controls have no such key.
LRESULT CALLBACK reportTextProc(HWND text, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
  // GetKeyState sets the high bit, which makes the value negative, while the key is down.
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (message == WM_KEYDOWN && wParam == 'A' && control) {
    SendMessageW(text, EM_SETSEL, 0, -1);
    return 0;
  }
  // Swallows the control character Ctrl+A produces, so the edit control does not also act on it.
  if (message == WM_CHAR && wParam == 1) return 0;  // the character Ctrl+A types
  return DefSubclassProc(text, message, wParam, lParam);
}

INT_PTR CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* text = reinterpret_cast<const BoxText*>(lParam);
      SetDlgItemTextW(box, kReportMessage, text->message->c_str());
      HWND details = GetDlgItem(box, kReportDetailsText);
      // A limit of 0 raises it to the maximum, so long reports are not cut.
      SendMessageW(details, EM_SETLIMITTEXT, 0, 0);
      // Edit controls break lines only at CR LF.
      SetWindowTextW(details, withCrLf(*text->details).c_str());
      // Subclass id 1 is the one removed at WM_DESTROY.
      SetWindowSubclass(details, reportTextProc, 1, 0);
      setAccessibleText(details, widen(flow::layout::kReportName),
                        widen(flow::layout::kReportDescription));
      arrange(box, false);
      centreOver(box, GetWindow(box, GW_OWNER));
      SetFocus(GetDlgItem(box, IDOK));
      // FALSE keeps the dialog manager from moving the focus set above.
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        // Escape and the close box end the box the same way as Aceptar.
        case IDCANCEL:
          EndDialog(box, IDOK);
          return TRUE;
        case kReportDetailsButton: {
          // Unfolds when the report is hidden, folds otherwise.
          const bool expanded = IsWindowVisible(GetDlgItem(box, kReportDetailsText)) == FALSE;
          arrange(box, expanded);
          // The size changed around a fixed top-left corner, so the box is centred again.
          centreOver(box, GetWindow(box, GW_OWNER));
          if (expanded) SetFocus(GetDlgItem(box, kReportDetailsText));
          return TRUE;
        }
        default:
          break;
      }
      break;
    case WM_DESTROY:
      RemoveWindowSubclass(GetDlgItem(box, kReportDetailsText), reportTextProc, 1);
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void showReportBox(HWND owner, const std::wstring& caption, const std::wstring& message,
                   const std::wstring& details) {
  Template box(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, caption,
               kCompactWidth, kCompactHeight);
  box.control(SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 10, 10, 210, 16, kReportMessage, kStatic);
  // No WS_VISIBLE: the report stays hidden until requested.
  box.control(ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL |
                  WS_HSCROLL | WS_BORDER | WS_TABSTOP,
              10, 32, 320, 150, kReportDetailsText, kEdit);
  box.control(BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 38, 90, 14, kReportDetailsButton,
              kButton, kShowDetails);
  box.control(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 170, 38, 50, 14, IDOK, kButton,
              L"Aceptar");
  const BoxText text{&message, &details};
  // Blocks until EndDialog; text outlives the call because it is a local here.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), box.get(), owner, boxProc,
                          reinterpret_cast<LPARAM>(&text));
}

}  // namespace thp::win32
