#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/flow/layout.hpp"
#include "app/flow/main_form.hpp"
#include "app/win32/window_handles.hpp"

// The program's one dialog drawn with Win32: the export to Horvalen's tables
// on the left, the import of Horvalen's solution on the right, help and close
// in the strip below. What it does lives in flow::MainFormFlow; this class
// draws the controls of the layout at the screen's DPI, hands their
// activation and F1 to the flow, embeds itself in the caller's window, and
// shows the file dialog, the messages, the busy cursor and the help the flow
// asks for.
namespace thp::win32 {

inline constexpr const wchar_t* kFormClass = L"TMForm";

class TMForm : public flow::MainFormView {
 public:
  // arguments: the command line after the program name (UTF-8);
  // programDirectory: where Horvalen.ini is written and the help file is
  // looked for. Creates the window and runs the flow's creation steps; the
  // window shows with run(). Throws thp::Error when Windows makes no window.
  TMForm(HINSTANCE instance, const std::vector<std::string>& arguments,
         const std::filesystem::path& programDirectory);
  ~TMForm() override;
  TMForm(const TMForm&) = delete;
  TMForm& operator=(const TMForm&) = delete;

  // Shows the dialog and runs its message loop until it is closed.
  int run();

  std::optional<std::filesystem::path> chooseExchangeDocument(
      const FileOpenDialog& dialog) override;
  void showMessage(std::string_view message) override;
  void showReport(std::string_view message, std::string_view details) override;
  void setBusy(bool busy) override;
  void closeDialog() override;
  void showError(std::string_view message) override;
  bool embedInto(std::uint32_t window) override;
  void arrangePanels(flow::Panels panels) override;
  void openHelp(const std::filesystem::path& file, std::optional<int> context) override;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  void createFonts();
  // A layout length at the screen's DPI; at 96 DPI the layout's own.
  int scaled(int length) const;
  // A layout rectangle at the screen's DPI: its edges scaled, so rectangles
  // that touch in the layout still touch.
  RECT scaled(const flow::layout::Rect& place) const;
  void place(HWND window, const flow::layout::Rect& place) const;
  HWND control(std::string_view name) const;
  // Handles the keys the dialog answers itself; true when msg was one.
  bool dialogKey(const MSG& msg);
  void moveFocus(bool backwards);
  // Gives a control the focus through the dialog manager.
  void focus(HWND control);
  void onCommand(int id);
  // Redraws the dialog for a change of the system's colours or of high
  // contrast while it is open.
  void followSystemColours(UINT message, WPARAM wParam, LPARAM lParam);
  // Keeps an embedded window that Wine shows on its own over the caller's
  // client area as the caller moves.
  void followCaller();
  int messageBox(std::string_view text, UINT style);
  // The window message boxes and the file dialog belong to.
  HWND owner() const;

  HINSTANCE instance_;
  flow::MainFormFlow flow_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  // The controls use these until they are destroyed with the window, which is
  // therefore declared after them and so destroyed first.
  std::map<std::string, FontOwner> fonts_;
  std::vector<IconOwner> glyphs_;
  WindowOwner window_;                          // released once Windows has destroyed it
  flow::layout::DrawnControls<HWND> controls_;  // the window's descendants
  HWND caller_ = nullptr;                       // the calling program's window, embedded mode only
  bool ownedByCaller_ = false;                  // embedded as an owned window over it (under Wine)
  HWND lastFocus_ = nullptr;
  bool busy_ = false;
};

// The window id of a control of the layout, by its name ("BExportar"): the
// same in every run, for programs that drive the dialog.
int controlId(std::string_view name);

// Whether this process runs under Wine rather than Windows.
bool runningUnderWine();

}  // namespace thp::win32
