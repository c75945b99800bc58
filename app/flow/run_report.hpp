#pragma once

#include <ostream>
#include <string>

#include "export/export_report.hpp"
#include "import/import_run.hpp"

// A run's report as a person reads it (UTF-8, Spanish, one item a line): what
// the command-line tool prints after "Proceso finalizado" and what the dialog
// shows behind it.
namespace thp::flow {

// The records written per table, then every element that got no record,
// another code or a cut identifier.
void writeExportReport(std::ostream& out, const exporter::ExportReport& report);
std::string exportReportText(const exporter::ExportReport& report);

// The result document and the entries written, then every SOLUC record that
// gave no entry or whose group, teacher or room was not found.
void writeImportReport(std::ostream& out, const importer::ImportReport& report);
std::string importReportText(const importer::ImportReport& report);

}  // namespace thp::flow
