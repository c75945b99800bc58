#pragma once

#include "app/flow/run_interface.hpp"
#include "app/flow/run_log.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"

// The two buttons of the dialog, whatever toolkit draws it: each asks for the
// exchange document, runs its direction, says how it ended and, embedded in the
// caller's window, closes the dialog after one run.
namespace thp::flow {

// The reminder the import shows before it asks for the document.
inline constexpr const char* kReminder =
    "Deberá Abrir el fichero XML de PLADUNA,\r\ndesde el cual realizó la Importación a Horvalen";
inline constexpr const char* kFinished = "Proceso finalizado";
inline constexpr const char* kExportInputMissing = "No existe archivo";
inline constexpr const char* kImportInputMissing = "No existe archivo XML o Solución.";

// The file-open dialog that asks for the exchange document, starting from the
// file chosen last.
FileOpenDialog OpenDialogXML(const DialogState& state);

// Asks for the exchange document, rebuilds the six tables from it and reports
// "Proceso finalizado" with the run's report behind it. A missing document is
// reported as "No existe archivo". Errors are thrown as thp::Error; every
// table then keeps what it held before the run, and so does the state.
// A run that ends without an error is written to `record`, before its message
// is shown; the caller records a thrown error.
exporter::ExportResult BExportarClick(DialogState& state, RunUserInterface& ui,
                                      const exporter::ExportSettings& settings,
                                      RunRecord* record = nullptr);

// Reminds the user which document to pick, asks for it, and writes the
// solution in SOLUC back into a result document beside it. A missing document
// or SOLUC is reported as "No existe archivo XML o Solución.". Errors are
// thrown as thp::Error; an earlier result document then stays as it was.
importer::ImportResult BImportarClick(DialogState& state, RunUserInterface& ui,
                                      const importer::ImportSettings& settings,
                                      RunRecord* record = nullptr);

// What the dialog's log entry gives as a run's result: the value that goes
// to Horvalen.ini.
std::string transformado(const DialogState& state);

}  // namespace thp::flow
