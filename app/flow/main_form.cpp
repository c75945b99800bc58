/*
 * Routes the dialog's events to the run functions. Each event goes through handle, which shows any
 * std::exception through the view and, for a run, writes it to that run's record first. state_ is
 * shared across calls: FormCreate resets the code and may set ModoIntegrado, the runs set
 * CodigoResultado, and FormClose writes that code to Horvalen.ini only when the dialog is
 * embedded. A relative help file name is resolved against the program directory.
 */
#include "app/flow/main_form.hpp"

#include <exception>
#include <sstream>

#include "app/flow/dialog_runs.hpp"
#include "app/flow/profile_file.hpp"
#include "base/error.hpp"
#include "formats/numbers.hpp"
#include "storage/platform.hpp"

namespace thp::flow {
namespace {

// Uppercase hexadecimal without a prefix, so 0x1A2B gives "1A2B", the form the command line uses.
std::string hexadecimal(std::uint32_t value) {
  std::ostringstream out;
  out << std::uppercase << std::hex << value;
  return out.str();
}

}  // namespace

MainFormFlow::MainFormFlow(MainFormView& view, std::filesystem::path programDirectory)
    : view_(view), programDirectory_(std::move(programDirectory)) {}

template <class Work>
void MainFormFlow::handle(Work&& work, RunRecord* record) {
  try {
    // Only std::exception is caught; anything else leaves the handler.
    work();
  } catch (const std::exception& error) {
    // Logged before the box is shown: the dialog may be closed, or killed,
    // before anyone acknowledges it.
    if (record != nullptr) record->write(endOf(error), transformado(state_), error.what());
    view_.showError(error.what());
  }
}

RunRecord MainFormFlow::runRecord(std::string direction) const {
  // For example "TransHorvalPladuna (integrado)", which tells embedded runs apart from runs
  // started by hand in the log.
  return RunRecord(std::string(kTitle) + (state_.ModoIntegrado ? " (integrado)" : " (a mano)"),
                   std::move(direction));
}

void MainFormFlow::FormCreate(const std::vector<std::string>& arguments) {
  // Reset before parsing, so a failed launch still leaves the code at 0.
  state_.CodigoResultado = 0;
  handle([&] {
    const auto embedding = readLaunchArguments(arguments);
    if (!embedding) return;
    if (!view_.embedInto(embedding->window))
      throw Error("No existe la ventana " + hexadecimal(embedding->window) +
                  " (hexadecimal) indicada en la línea de comandos; el diálogo se abre como "
                  "ventana independiente.");
    // Set only after embedding succeeds. A bad handle leaves a dialog started by hand, whose close
    // writes nothing.
    state_.ModoIntegrado = true;
    view_.arrangePanels(embedding->panels);
  });
}

void MainFormFlow::BExportarClick() {
  // Made outside the work so that handle's catch writes the error to this same record.
  RunRecord record = runRecord("exportar");
  handle(
      [&] {
        exporter::ExportSettings settings;
        // The locale's separator is read again on every click.
        settings.decimalSeparator = numbers::localeDecimalSeparator();
        flow::BExportarClick(state_, view_, settings, &record);
      },
      &record);
}

void MainFormFlow::BImportarClick() {
  RunRecord record = runRecord("importar");
  handle(
      [&] {
        importer::ImportSettings settings;
        settings.decimalSeparator = numbers::localeDecimalSeparator();
        flow::BImportarClick(state_, view_, settings, &record);
      },
      &record);
}

void MainFormFlow::activate(layout::Action action) {
  switch (action) {
    case layout::Action::Export:
      BExportarClick();
      break;
    case layout::Action::Import:
      BImportarClick();
      break;
    case layout::Action::Help:
      Button1Click();
      break;
    case layout::Action::Close:
      view_.closeDialog();
      break;
    case layout::Action::None:
      break;
  }
}

void MainFormFlow::Button1Click() {
  // The file name is reset to the default on each press of the help button.
  helpFile_ = kHelpFile;
  handle([this] { showHelp(std::nullopt); });
}

void MainFormFlow::helpRequested(std::string_view focusedControl) {
  handle([&] { showHelp(layout::helpContextOf(focusedControl)); });
}

void MainFormFlow::showHelp(std::optional<int> context) {
  std::filesystem::path file(helpFile_);
  // Resolved against the program's directory rather than the current directory.
  if (file.is_relative()) file = programDirectory_ / file;
  if (!platform::fileExists(file))
    throw Error("No se encuentra el archivo de ayuda \"" + platform::displayPath(file) + "\".");
  view_.openHelp(file, context);
}

bool MainFormFlow::FormClose() {
  // A dialog started by hand closes without touching Horvalen.ini.
  if (!state_.ModoIntegrado) return true;
  try {
    profile::writeInteger(resultFile(), "Transformadores", "Transformado", state_.CodigoResultado);
  } catch (const std::exception& error) {
    view_.showError(error.what());
    // Returning false keeps the dialog open after the error is shown.
    return false;
  }
  return true;
}

std::filesystem::path MainFormFlow::resultFile() const { return programDirectory_ / kResultFile; }

}  // namespace thp::flow
