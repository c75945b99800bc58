/*
 * Runs an export of an exchange document into the timetable tables. readForExport loads the
 * document and rejects one with none of the exportable sections. exportTables locks the working
 * directory, recovers an interrupted export and builds the tables in a TableSet. It runs the
 * transforms in a fixed order and commits only when the run is not a check. exportLoaded sends a
 * check to a scratch directory that is removed afterwards, and exportDocument reports a missing
 * file as its own outcome.
 */
#include "export/export_run.hpp"

#include <optional>
#include <random>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "export/export_context.hpp"
#include "export/interrupted_export.hpp"
#include "export/table_set.hpp"
#include "formats/exchange_sections.hpp"
#include "formats/timetable_tables.hpp"
#include "storage/platform.hpp"
#include "storage/working_directory.hpp"

namespace thp::exporter {
namespace {

// A private directory for a check run, removed with everything in it.
class ScratchDirectory {
 public:
  // Each attempt uses a new random name; create_directory returns false when the name exists, so a
  // clash simply tries again, and 100 failures throw.
  ScratchDirectory() {
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base / ("transhorval-check-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_, error)) return;
    }
    throw Error("No se puede crear un directorio temporal en " + platform::displayPath(base));
  }
  // Removal errors are ignored so the destructor cannot throw.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable, so exactly one object removes the directory.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A section of a single item writes no record: say so, since it is easily
// taken for a lost element.
void noteLoneItems(const xml::ExchangeDocument& document, ExportReport& report) {
  for (std::size_t s = 0; s < exchange::kSectionCount; ++s) {
    const auto section = static_cast<exchange::Section>(s);
    // The notice names the item by the trimmed value of its first attribute.
    if (document.section(section).size() == 1)
      report.note(section, 0, std::string(text::trim(document.section(section).value(0, 0))),
                  notice::kLoneItem, "sin registro: la sección tiene un solo elemento");
  }
}

// An export re-creates every table from the document, so one that is not an
// exchange document would leave the timetabling program with empty tables.
// The likeliest such document is a result document: it lies beside the
// exchange document under a name that starts alike.
void requireExportableSections(const xml::ExchangeDocument& document,
                               const std::filesystem::path& file) {
  const std::string unchanged = "No se ha cambiado ninguna tabla.";
  exchange::requireCentroRoot(document, file, unchanged);
  // Any one non-empty section is enough to export.
  for (std::size_t s = 0; s < exchange::kSectionCount; ++s)
    if (document.section(s).size() > 0) return;
  const std::string display = platform::displayPath(file);
  // Checked only after every exportable section is found empty.
  if (document.section(exchange::kSolucionHorario).size() > 0)
    throw Error("El archivo " + display +
                    " es un documento de resultado de TransHorvalPladuna (tiene "
                    "solucion_horario), no el documento de intercambio que generó PLADUNA: "
                    "elija el documento XML de PLADUNA. " +
                    unchanged,
                errors::kResultDocument);
  throw Error("El archivo " + display +
                  " no es un documento de intercambio de PLADUNA: no tiene ninguna de las "
                  "secciones que se exportan (materias, profesores, aulas, grupos, "
                  "franjashorarias, asignaturas). " +
                  unchanged,
              errors::kNotExchangeDocument);
}

}  // namespace

xml::ExchangeDocument readForExport(const std::filesystem::path& file) {
  xml::ExchangeDocument document = xml::ExchangeDocument::read(file, exchange::exportQueries(), {});
  requireExportableSections(document, file);
  return document;
}

ExportReport exportTables(const xml::ExchangeDocument& document,
                          const std::filesystem::path& directory, const ExportSettings& settings) {
  // The lock is held until return; a check takes none and leaves any interrupted export alone.
  std::optional<platform::FileLock> hold;
  if (!settings.checkOnly) {
    hold = holdWorkingDirectory(directory);
    recoverInterruptedExport(directory);
  }
  ExportReport report;
  TableSet tables(directory, dbf::today());
  // The registries and identifier lists start empty for each run, so each run numbers codes
  // afresh.
  ExportContext context{document, tables, settings.decimalSeparator, report, {}, {}, {}};
  noteLoneItems(document, report);
  ExportarMaterias(context);
  ExportarActividades(context);
  ExportarProfesores(context);
  ExportarAulas(context);
  ExportarGrupos(context);
  ExportarFranjas(context);
  // Last, since it joins assignments on the identifiers the earlier transforms stored in the
  // context.
  ExportarAsignaturas(context);
  // An error thrown by any transform skips the commit, so no table is replaced.
  if (!settings.checkOnly) tables.commit();
  return report;
}

ExportReport exportLoaded(const xml::ExchangeDocument& document, const ExportSettings& settings) {
  if (settings.checkOnly) {
    // The scratch directory lives until exportTables returns or throws, then is removed with its
    // tables.
    ScratchDirectory scratch;
    return exportTables(document, scratch.path(), settings);
  }
  return exportTables(document, requireWorkingDirectory(settings.workingDirectory), settings);
}

ExportResult exportDocument(const std::filesystem::path& exchangeDocument,
                            const ExportSettings& settings) {
  ExportResult result;
  // A missing file leaves the MissingInput outcome and an empty report.
  if (!platform::fileExists(exchangeDocument)) return result;
  result.report = exportLoaded(readForExport(exchangeDocument), settings);
  result.outcome = RunOutcome::Finished;
  return result;
}

}  // namespace thp::exporter
