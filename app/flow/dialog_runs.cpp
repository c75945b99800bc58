#include "app/flow/dialog_runs.hpp"

#include <system_error>

#include "app/flow/run_report.hpp"
#include "storage/platform.hpp"

namespace thp::flow {
namespace {

void chooseDocument(DialogState& state, RunUserInterface& ui) {
  // A cancelled choice keeps the document chosen last, by either button.
  if (auto chosen = ui.chooseExchangeDocument()) state.FicheroXML = *chosen;
}

void reportMissingInput(DialogState& state, RunUserInterface& ui, const char* message) {
  ui.showMessage(message);
  if (state.ModoIntegrado) {
    state.CodigoResultado = -1;
    ui.closeDialog();
  }
}

void reportFinished(DialogState& state, RunUserInterface& ui, const std::string& details) {
  state.CodigoResultado = 1;
  ui.showReport(kFinished, details);
  if (state.ModoIntegrado) ui.closeDialog();
}

}  // namespace

exporter::ExportResult BExportarClick(DialogState& state, RunUserInterface& ui,
                                      const exporter::ExportSettings& settings) {
  chooseDocument(state, ui);
  if (!platform::fileExists(state.FicheroXML)) {
    reportMissingInput(state, ui, kExportInputMissing);
    return {};
  }
  // The busy indication comes once the document is read.
  const xml::ExchangeDocument document = exporter::readForExport(state.FicheroXML);
  exporter::ExportResult result;
  {
    BusyScope busy(ui);
    result.report = exporter::exportLoaded(document, settings);
  }
  result.outcome = RunOutcome::Finished;
  reportFinished(state, ui, exportReportText(result.report));
  return result;
}

importer::ImportResult BImportarClick(DialogState& state, RunUserInterface& ui,
                                      const importer::ImportSettings& settings) {
  ui.showMessage(kReminder);
  chooseDocument(state, ui);
  if (!importer::importInputsExist(state.FicheroXML, settings)) {
    reportMissingInput(state, ui, kImportInputMissing);
    return {};
  }
  importer::ImportResult result;
  {
    BusyScope busy(ui);
    result = importer::importSolution(state.FicheroXML, settings);
  }
  if (result.outcome == RunOutcome::MissingInput) {  // gone since the check
    reportMissingInput(state, ui, kImportInputMissing);
    return result;
  }
  reportFinished(state, ui, importReportText(result.report));
  return result;
}

}  // namespace thp::flow
