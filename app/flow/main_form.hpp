#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/flow/launch_arguments.hpp"
#include "app/flow/layout.hpp"
#include "app/flow/run_interface.hpp"
#include "app/flow/run_log.hpp"

// TMForm's behaviour, whatever toolkit draws the dialog: its creation from the
// command line, the two buttons, help, and the close handler that leaves the
// result code for the calling program. A view draws the controls of
// layout.hpp, hands a control's activation and F1 to the flow, and answers
// the calls below.
namespace thp::flow {

inline constexpr const char* kTitle = "TransHorvalPladuna";  // captions every message box
inline constexpr const char* kHelpFile = "PLADUNA.chm";
inline constexpr const char* kResultFile = "Horvalen.ini";

// What the dialog's flow needs of the dialog a toolkit draws.
class MainFormView : public RunUserInterface {
 public:
  // The application's error report: the error's own text (UTF-8) in a box
  // captioned with the title.
  virtual void showError(std::string_view message) = 0;
  // Makes the dialog a borderless child at 0, 0 of the caller's client area.
  // False, with nothing changed, when the window does not exist.
  virtual bool embedInto(std::uint32_t window) = 0;
  // Shows the panels of layout::panelsFor(panels), and gives the focus to
  // layout::initialFocus(panels).
  virtual void arrangePanels(Panels panels) = 0;
  // Opens an HTML Help file: the topic of context when given, else its table
  // of contents. Throws thp::Error, with a message for the user, when no
  // viewer could be started.
  virtual void openHelp(const std::filesystem::path& file, std::optional<int> context) = 0;
};

class MainFormFlow {
 public:
  // programDirectory: where Horvalen.ini is written and the help file is found.
  MainFormFlow(MainFormView& view, std::filesystem::path programDirectory);

  // The creation steps: the result code 0, then, with exactly two arguments
  // (UTF-8, the program name left out), the embedded mode. A handle that is no
  // number, or names no window, is reported and the dialog stays as started
  // by hand.
  void FormCreate(const std::vector<std::string>& arguments);

  // A control activated (clicked, or Return on it): does what the layout
  // gives it to do.
  void activate(layout::Action action);

  void BExportarClick();
  void BImportarClick();
  // The help button: the help file's table of contents.
  void Button1Click();
  // F1: the topic of the help context of the control that has the focus,
  // named as in the layout; empty when no control has it.
  void helpRequested(std::string_view focusedControl);

  // The close handler. Embedded, it writes CodigoResultado under
  // [Transformadores] Transformado of Horvalen.ini; false, with the error
  // shown, when that fails: the dialog then stays open.
  bool FormClose();

  const DialogState& state() const { return state_; }
  std::filesystem::path resultFile() const;

 private:
  // Runs a handler's work and reports what it throws, as the application's
  // error report does.
  template <class Work>
  void handle(Work&& work, RunRecord* record = nullptr);
  RunRecord runRecord(std::string direction) const;
  void showHelp(std::optional<int> context);

  MainFormView& view_;
  std::filesystem::path programDirectory_;
  DialogState state_;
  std::string helpFile_ = kHelpFile;
};

}  // namespace thp::flow
