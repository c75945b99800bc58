/*
 * Both button runs share one shape. chooseDocument asks for the exchange document and fills the
 * run record. A failed existence check goes to reportMissingInput. The work runs inside a
 * BusyScope block, and reportFinished then sets the result code to 1, writes the record, shows the
 * report and closes an embedded dialog. DialogState carries the last chosen document and
 * CodigoResultado from one run to the next, and transformado turns that code into the logged
 * result text. Errors from reading or running pass through to the caller untouched.
 */
#include "app/flow/dialog_runs.hpp"

#include <system_error>

#include "app/flow/run_report.hpp"
#include "storage/platform.hpp"
#include "storage/working_directory.hpp"

namespace thp::flow {
namespace {

template <class Settings>
void chooseDocument(DialogState& state, RunUserInterface& ui, const Settings& settings,
                    RunRecord* record) {
  // A cancelled choice keeps the document chosen last, by either button.
  if (auto chosen = ui.chooseExchangeDocument(OpenDialogXML(state))) state.FicheroXML = *chosen;
  // Without a record only the state changes; with one, the record names the document actually
  // used, even after a cancelled choice.
  if (record == nullptr) return;
  record->setDocument(state.FicheroXML);
  // The settings' working directory wins; the platform default is used only when none is set.
  record->setWorkingDirectory(settings.workingDirectory.value_or(defaultWorkingDirectory()));
}

void reportMissingInput(DialogState& state, RunUserInterface& ui, const char* message,
                        RunRecord* record) {
  // Only an embedded run changes the code, and it does so before the record is written, so the log
  // reads "Transformado -1".
  if (state.ModoIntegrado) state.CodigoResultado = -1;
  if (record != nullptr) record->write(RunEnd::MissingInput, transformado(state), message);
  ui.showMessage(message);
  if (state.ModoIntegrado) ui.closeDialog();
}

void reportFinished(DialogState& state, RunUserInterface& ui, const std::string& details,
                    RunRecord* record) {
  // Set before writing so the log's result reads "Transformado 1".
  state.CodigoResultado = 1;
  if (record != nullptr)
    record->write(RunEnd::Finished, transformado(state), std::string(kFinished) + "\n" + details);
  ui.showReport(kFinished, details);
  if (state.ModoIntegrado) ui.closeDialog();
}

}  // namespace

FileOpenDialog OpenDialogXML(const DialogState& state) {
  return FileOpenDialog{"Archivo XML", "*.xml", "*.xml", "xml", state.FicheroXML};
}

std::string transformado(const DialogState& state) {
  return "Transformado " + std::to_string(state.CodigoResultado);
}

exporter::ExportResult BExportarClick(DialogState& state, RunUserInterface& ui,
                                      const exporter::ExportSettings& settings, RunRecord* record) {
  chooseDocument(state, ui, settings, record);
  if (!platform::fileExists(state.FicheroXML)) {
    reportMissingInput(state, ui, kExportInputMissing, record);
    // The result is left default, with no outcome set.
    return {};
  }
  // The busy indication comes once the document is read.
  const xml::ExchangeDocument document = exporter::readForExport(state.FicheroXML);
  exporter::ExportResult result;
  {
    // The block limits the busy indication to the export itself, and it has ended before the
    // report is shown.
    BusyScope busy(ui);
    result.report = exporter::exportLoaded(document, settings);
  }
  result.outcome = RunOutcome::Finished;
  reportFinished(state, ui, exportReportText(result.report), record);
  return result;
}

importer::ImportResult BImportarClick(DialogState& state, RunUserInterface& ui,
                                      const importer::ImportSettings& settings, RunRecord* record) {
  // Shown on every import, even when a document was chosen earlier.
  ui.showMessage(kReminder);
  chooseDocument(state, ui, settings, record);
  if (!importer::importInputsExist(state.FicheroXML, settings)) {
    reportMissingInput(state, ui, kImportInputMissing, record);
    return {};
  }
  importer::ImportResult result;
  {
    BusyScope busy(ui);
    result = importer::importSolution(state.FicheroXML, settings);
  }
  if (result.outcome == RunOutcome::MissingInput) {  // gone since the check
    reportMissingInput(state, ui, kImportInputMissing, record);
    return result;
  }
  reportFinished(state, ui, importReportText(result.report), record);
  return result;
}

}  // namespace thp::flow
