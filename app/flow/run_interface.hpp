#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace thp {

// The dialog's state that both directions share, kept for the program's life.
struct DialogState {
  std::int32_t CodigoResultado = 0;  // 0 no run finished, 1 a run finished, -1 input missing
  bool ModoIntegrado = false;        // embedded in the caller's window
  std::filesystem::path FicheroXML;  // the exchange document chosen last
};

// A file-open dialog as every view shows it (OpenDialogXML asks for the
// exchange document). The name typed need not exist: whoever asked checks it.
struct FileOpenDialog {
  std::string_view title;
  std::string_view filterDescription;  // one filter: "*.xml|*.xml" is this and
  std::string_view filterPatterns;     // these, as the filter's notation pairs them
  std::string_view defaultExt;         // added to a name typed without one
  std::filesystem::path fileName;      // where it starts: the file confirmed last, if any
};

// What a run of the dialog needs of its view: a toolkit's dialog, or a test.
class RunUserInterface {
 public:
  virtual ~RunUserInterface() = default;
  // Shows the file-open dialog for the exchange document; the full path
  // confirmed, nothing when the user cancels.
  virtual std::optional<std::filesystem::path> chooseExchangeDocument(
      const FileOpenDialog& dialog) = 0;
  // Shows a message (UTF-8) and returns once the user has acknowledged it.
  virtual void showMessage(std::string_view message) = 0;
  // The same for the message that ends a run, with the run's report behind it
  // for whoever wants to read it.
  virtual void showReport(std::string_view message, std::string_view details) = 0;
  // Switches the busy indication on or off. Not counted: one call with false
  // ends it however often it was switched on, so no run leaves the next busy.
  virtual void setBusy(bool busy) = 0;
  // Closes the dialog, which runs the close handler (after a run: embedded
  // mode).
  virtual void closeDialog() = 0;
};

// Keeps the busy indication on for a scope, so an error cannot leave it on.
class BusyScope {
 public:
  explicit BusyScope(RunUserInterface& ui) : ui_(ui) { ui_.setBusy(true); }
  ~BusyScope() { end(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  void end() {
    if (active_) ui_.setBusy(false);
    active_ = false;
  }

 private:
  RunUserInterface& ui_;
  bool active_ = true;
};

}  // namespace thp
