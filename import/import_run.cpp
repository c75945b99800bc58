/*
 * Reads the timetabling program's SOLUC table and writes each usable record as a dsolucion element
 * of a result document beside the exchange document. importSolution finds SOLUC in the working
 * directory and holds that directory. It then recovers an interrupted export, opens SOLUC and the
 * four lookup tables exclusively, and reads the exchange document's header. Entries are streamed
 * through SolutionWriter into a ResultDocumentWriter, which is committed after the last record.
 * SolutionWriter resolves each record's codes through the lookup tables and adds entries and
 * notices to the ImportReport that importSolution returns.
 */
#include "import/import_run.hpp"

#include <array>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "export/interrupted_export.hpp"
#include "formats/dbf/key_index.hpp"
#include "formats/dbf/table.hpp"
#include "formats/exchange_sections.hpp"
#include "formats/timetable_tables.hpp"
#include "formats/xml/exchange_document.hpp"
#include "formats/xml/result_document_writer.hpp"
#include "storage/platform.hpp"
#include "storage/staged_file.hpp"
#include "storage/working_directory.hpp"

namespace thp::importer {
namespace {

// The error_code keeps is_directory from throwing, so a directory that is absent or cannot be
// examined gives nullopt; otherwise the result is whatever the case-blind search for SOLUC finds,
// which may also be nullopt.
std::optional<std::filesystem::path> solutionTable(const ImportSettings& settings) {
  const std::filesystem::path directory =
      settings.workingDirectory ? *settings.workingDirectory : defaultWorkingDirectory();
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return std::nullopt;
  return findIgnoringCase(directory, tables::kSolucFile);
}

// A value as the result document holds it.
std::string utf8(const dbf::Lookup::Found& found, std::size_t i) {
  // Takes the i-th value carried by a found lookup record, in the order the Lookup was given its
  // value fields.
  return text::fromCp1252(found.value(i));
}

// The file name on disk is matched ignoring case; when nothing matches, the layout's own spelling
// is handed to Table::open, which then deals with the missing file.
dbf::Table openTable(const std::filesystem::path& directory, tables::TableId table) {
  const std::string fileName = tables::layoutOf(table).fileName();
  const auto found = findIgnoringCase(directory, fileName);
  return dbf::Table::open(found ? *found : directory / fileName, dbf::Access::Exclusive);
}

// The tables of one import, held exclusively from start to end.
struct ImportTables {
  // Every lookup table is taken from SOLUC's own directory. Members are built in declaration
  // order, soluc first, so if a later open throws, the tables already opened are destroyed during
  // unwinding.
  explicit ImportTables(const std::filesystem::path& solucFile)
      : soluc(dbf::Table::open(solucFile, dbf::Access::Exclusive)),
        grupos(openTable(solucFile.parent_path(), tables::kGrupost)),
        profesores(openTable(solucFile.parent_path(), tables::kProft)),
        aulas(openTable(solucFile.parent_path(), tables::kAulat)),
        materias(openTable(solucFile.parent_path(), tables::kAsignomt)),
        asignaturas(openTable(solucFile.parent_path(), tables::kAsigt)) {}
  dbf::Table soluc, grupos, profesores, aulas, materias, asignaturas;
};

// The SOLUC fields the import reads. SOLUC is the timetabling program's own
// table, with no layout here: its fields are found by name, once a run,
// wherever that program put them.
struct SolucFields {
  std::size_t dia, hora, sesiones, codgrupo, asig, tarea, prof, aula;
  // Field positions are resolved once, here, and reused for every record of the run.
  explicit SolucFields(const dbf::Table& t)
      : dia(t.field("DIA")),
        hora(t.field("HORA")),
        sesiones(t.field("SESIONES")),
        codgrupo(t.field("CODGRUPO")),
        asig(t.field("ASIG")),
        tarea(t.field("TAREA")),
        prof(t.field("PROF")),
        aula(t.field("AULA")) {}
};

// The fields of the lookup tables, looked up by their layouts' names in the
// tables as they are now, which the timetabling program may have rewritten;
// in this order, so that a table lacking one is reported as ever.
struct LookupFields {
  std::size_t grupoAbrev, materiaCod, profesorAbrev, aulaAbrev, idgrupo, idcurso, idasig, idprof,
      idaula;
  explicit LookupFields(const ImportTables& t)
      : grupoAbrev(t.grupos.field(tables::grupost.name("ABREV"))),
        materiaCod(t.materias.field(tables::asignomt.name("COD"))),
        profesorAbrev(t.profesores.field(tables::proft.name("ABREV"))),
        aulaAbrev(t.aulas.field(tables::aulat.name("ABREV"))),
        idgrupo(t.grupos.field(tables::grupost.name("IDGRUPO"))),
        idcurso(t.grupos.field(tables::grupost.name("IDCURSO"))),
        idasig(t.materias.field(tables::asignomt.name("IDASIG"))),
        idprof(t.profesores.field(tables::proft.name("IDPROF"))),
        idaula(t.aulas.field(tables::aulat.name("IDAULA"))) {}
};

// Only the two abbreviated task codes are expanded; any other TAREA value, empty included, passes
// through as read.
std::string mapTask(std::string_view task) {
  if (task == "LECT") return "LECTIVA";
  if (task == "GUAR") return "GUARDIA";
  return std::string(task);
}

// A header value as the tables would hold it: trimmed, through Windows-1252.
std::string headerValue(const xml::ExchangeDocument& document, std::size_t attribute) {
  // Gives the result header the form the exported tables hold; for example, " 28000001 " becomes
  // "28000001".
  return text::fromCp1252(text::toCp1252(text::trim(document.rootAttribute(attribute))));
}

// Turns SOLUC records into dsolucion elements one at a time. It keeps references to the tables,
// writer and report owned by importSolution, which must outlive it.
class SolutionWriter {
 public:
  // The lookups read f_, which is declared before them and so is already built. Each Lookup is
  // keyed by its table's code field and carries the listed value fields.
  SolutionWriter(ImportTables& t, xml::ResultDocumentWriter& writer, ImportReport& report,
                 char decimalSeparator)
      : t_(t),
        s_(t.soluc),
        f_(t),
        groups_(t.grupos, f_.grupoAbrev, {f_.idgrupo, f_.idcurso}),
        subjects_(t.materias, f_.materiaCod, {f_.idasig}),
        teachers_(t.profesores, f_.profesorAbrev, {f_.idprof}),
        rooms_(t.aulas, f_.aulaAbrev, {f_.idaula}),
        writer_(writer),
        report_(report),
        separator_(decimalSeparator) {}

  // A record can be dropped with one notice, or written with up to three notices for a missing
  // group, teacher or room. The entry count grows only when an element is actually written.
  void write(std::size_t record) {
    const dbf::Table& soluc = t_.soluc;
    const std::int32_t day = soluc.integer(record, s_.dia);
    // DIA is read as an integer and HORA as a number through the run's decimal separator. Either
    // being 0 (for example HORA stored as 0,0) drops the record before any code is looked up.
    if (day == 0 || soluc.number(record, s_.hora, separator_) == 0.0)
      return note(record, notice::kNoDayOrHour, "sin entrada: día u hora 0");

    // ASIG is looked up as stored. The subject's IDASIG is kept raw for the activity comparison
    // below and converted for casig.
    const std::string_view subjectCode = soluc.rawText(record, s_.asig);
    const auto subject = subjects_.find(subjectCode);
    if (!subject)
      return note(record, notice::kNoSubject, "sin entrada: la materia no está en ASIGNOMT");
    const std::string_view subjectRaw = subject->value(idasig_);
    const std::string subjectId = text::fromCp1252(subjectRaw);

    std::string group, course, teacher, room;
    // On a miss, both cgrupo and idcurso stay empty in the entry.
    if (const auto found = groups_.find(soluc.rawText(record, s_.codgrupo))) {
      group = utf8(*found, idgrupo_);
      course = utf8(*found, idcurso_);
    } else {
      note(record, notice::kNoGroup, "entrada sin grupo: el grupo no está en GRUPOST");
    }
    if (const auto found = teachers_.find(soluc.rawText(record, s_.prof)))
      teacher = utf8(*found, idprof_);
    else
      note(record, notice::kNoTeacher, "entrada sin profesor: el profesor no está en PROFT");
    if (const auto found = rooms_.find(soluc.rawText(record, s_.aula)))
      room = utf8(*found, idaula_);
    else
      note(record, notice::kNoRoom, "entrada sin aula: el aula no está en AULAT");

    // The activity is the IDASIG of a subject whose code equals the mapped task. Otherwise, if the
    // first four characters of the entry's raw IDASIG equal the task, the entry's own subject id
    // is used; otherwise the task text itself. For example, TAREA GUAR maps to GUARDIA, which has
    // no subject and cannot equal four characters, so "GUARDIA" is written.
    const std::string task = mapTask(soluc.rawText(record, s_.tarea));
    std::string activity;
    if (const auto found = subjects_.find(task))
      activity = utf8(*found, idasig_);
    else if (text::left(subjectRaw, 4) == task)
      activity = subjectId;
    else
      activity = text::fromCp1252(task);

    const std::string dayText = std::to_string(day);
    // Hour and sessions are taken as the table's text through the same separator, not rebuilt from
    // the number read above.
    const std::string hour = text::fromCp1252(soluc.text(record, s_.hora, separator_));
    const std::string sessions = text::fromCp1252(soluc.text(record, s_.sesiones, separator_));
    const std::array<xml::Attribute, 9> attributes = {{{"casig", subjectId},
                                                       {"cgrupo", group},
                                                       {"cprofe", teacher},
                                                       {"caula", room},
                                                       {"cactiv", activity},
                                                       {"dia", dayText},
                                                       {"hora", hour},
                                                       {"sesiones", sessions},
                                                       {"idcurso", course}}};
    // The increment follows the element, so report.entries always equals the number of dsolucion
    // elements written.
    writer_.emptyElement("dsolucion", attributes);
    ++report_.entries;
  }

 private:
  // Builds a line such as "DIA=.. HORA=.. CODGRUPO=.. ASIG=.. TAREA=.. PROF=.. AULA=.."; SESIONES
  // is not included.
  std::string codesOf(std::size_t record) const {
    const dbf::Table& soluc = t_.soluc;
    // A value the run did not need may not read as its type (a skipped
    // record's HORA); the notice then shows it as stored.
    auto part = [&](const char* name, std::size_t field) {
      std::string value;
      try {
        value = soluc.text(record, field, separator_);
      } catch (const Error&) {
        value = soluc.rawText(record, field);
      }
      return std::string(name) + "=" + text::fromCp1252(value);
    };
    return part("DIA", s_.dia) + " " + part("HORA", s_.hora) + " " + part("CODGRUPO", s_.codgrupo) +
           " " + part("ASIG", s_.asig) + " " + part("TAREA", s_.tarea) + " " +
           part("PROF", s_.prof) + " " + part("AULA", s_.aula);
  }
  // record + 1 turns the 0-based loop index into the 1-based number the notice carries.
  void note(std::size_t record, std::string_view code, std::string message) {
    report_.notices.push_back({record + 1, codesOf(record), code, std::move(message)});
  }

  ImportTables& t_;
  SolucFields s_;
  LookupFields f_;
  // The lookup tables, each searchable by its code; an empty code names no
  // record. The values the import takes from a found record are carried by
  // the index.
  dbf::Lookup groups_, subjects_, teachers_, rooms_;
  // The value fields of each lookup, in the order given to it.
  static constexpr std::size_t idgrupo_ = 0, idcurso_ = 1, idasig_ = 0, idprof_ = 0, idaula_ = 0;
  xml::ResultDocumentWriter& writer_;
  ImportReport& report_;
  char separator_;
};

}  // namespace

// For example, folder/centro.xml gives folder/ResultadoHorvalcentro.xml; joining native() strings
// keeps the platform's own path string type.
std::filesystem::path resultDocumentPath(const std::filesystem::path& exchangeDocument) {
  return exchangeDocument.parent_path() /
         (std::filesystem::path("ResultadoHorval").native() + exchangeDocument.filename().native());
}

// Makes the same two checks as importSolution's early return, without holding or opening anything.
bool importInputsExist(const std::filesystem::path& exchangeDocument,
                       const ImportSettings& settings) {
  return platform::fileExists(exchangeDocument) && solutionTable(settings).has_value();
}

ImportResult importSolution(const std::filesystem::path& exchangeDocument,
                            const ImportSettings& settings) {
  ImportResult result;
  const auto solucFile = solutionTable(settings);
  // Returns before any hold is taken, with the default MissingInput outcome and an empty report.
  if (!platform::fileExists(exchangeDocument) || !solucFile) return result;
  {
    // The hold lives until the closing brace, and the tables, document and writer are destroyed
    // before it.
    const auto hold = holdWorkingDirectory(solucFile->parent_path());
    // Runs under the hold and before any table is opened, so the tables are read after it.
    exporter::recoverInterruptedExport(solucFile->parent_path());
    ImportTables tables(*solucFile);
    // Only the header attributes are read; no sections are requested.
    const auto document =
        xml::ExchangeDocument::read(exchangeDocument, {}, exchange::headerAttributes());
    exchange::requireCentroRoot(document, exchangeDocument,
                                "No se ha escrito ningún documento de resultado.");
    using exchange::header;
    // A fixed timestamp from the settings makes result documents comparable between runs.
    const std::string timestamp =
        settings.exportTimestamp ? *settings.exportTimestamp : platform::localDateTimeNow();
    const std::string codigo = headerValue(document, header["codigo_interno"]);
    const std::string nombre = headerValue(document, header["nombre"]);
    const std::string curso = headerValue(document, header["curso"]);
    const std::string version = headerValue(document, header["version"]);
    const std::array<xml::Attribute, 5> root = {{{"codigo_interno", codigo},
                                                 {"nombre", nombre},
                                                 {"curso", curso},
                                                 {"fecha_exportacion", timestamp},
                                                 {"version", version}}};

    // Set before writing begins, so the report names the result document.
    result.report.resultDocument = resultDocumentPath(exchangeDocument);
    // With the tables held no other import is writing this result document:
    // what is left of one that was killed goes.
    StagedFile::removeLeftovers(result.report.resultDocument);
    xml::ResultDocumentWriter writer(document, result.report.resultDocument);
    writer.startElement("centro", root);
    writer.startElement("solucion_horario");
    SolutionWriter entries(tables, writer, result.report, settings.decimalSeparator);
    // Visits record indices 0 to recordCount() - 1 in order, so the entries follow SOLUC's record
    // order.
    for (std::size_t record = 0; record < tables.soluc.recordCount(); ++record)
      entries.write(record);
    // An exception from any record leaves this line unreached, and the result document is never
    // committed.
    writer.commit();
  }
  // Finished is set only after the block, once the tables and the hold have been released.
  result.outcome = RunOutcome::Finished;
  return result;
}

}  // namespace thp::importer
