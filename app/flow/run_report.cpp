/*
 * Turns an export or import report into the text a person reads. Each write function streams its
 * lines to any ostream, and each text function runs it into a string stream and returns the
 * string, so every caller gets the same wording. Counts come first, then the notices; when there
 * are no notices the text ends before their heading.
 */
#include "app/flow/run_report.hpp"

#include <sstream>

#include "export/table_set.hpp"
#include "formats/exchange_sections.hpp"
#include "storage/platform.hpp"

namespace thp::flow {

void writeExportReport(std::ostream& out, const exporter::ExportReport& report) {
  out << "Registros escritos:\n";
  // Every index from 0 to kTableCount - 1 is cast to a TableId, so report.records must hold one
  // count per table in that order; a line reads like "  ASIGT: 3".
  for (std::size_t t = 0; t < exporter::kTableCount; ++t)
    out << "  " << exporter::layoutOf(static_cast<exporter::TableId>(t)).name() << ": "
        << report.records[t] << '\n';
  if (report.notices.empty()) return;
  // The heading carries the number of notices, and each notice then names its section, its
  // position in it and the identifier in quotes.
  out << "Elementos sin registro, con otro código o con el identificador cortado ("
      << report.notices.size() << "):\n";
  for (const auto& notice : report.notices)
    out << "  " << exchange::sectionName(notice.section) << " n.º " << notice.position << " '"
        << notice.identifier << "': " << notice.message << '\n';
}

std::string exportReportText(const exporter::ExportReport& report) {
  std::ostringstream out;
  writeExportReport(out, report);
  return out.str();
}

void writeImportReport(std::ostream& out, const importer::ImportReport& report) {
  // Paths go through displayPath so that the report stays UTF-8 whatever the platform's path
  // encoding.
  out << "Documento de resultado: " << platform::displayPath(report.resultDocument) << '\n'
      << "Entradas escritas: " << report.entries << '\n';
  if (report.notices.empty()) return;
  out << "Registros de SOLUC sin entrada o con códigos no encontrados (" << report.notices.size()
      << "):\n";
  for (const auto& notice : report.notices)
    out << "  registro " << notice.record << " (" << notice.codes << "): " << notice.message
        << '\n';
}

std::string importReportText(const importer::ImportReport& report) {
  std::ostringstream out;
  writeImportReport(out, report);
  return out.str();
}

}  // namespace thp::flow
