// ASIGNOMT: the catalogue of subjects and activities. One procedure, two passes:
// the subjects first, then the activities, against the same two registries.
#include "export/section_export.hpp"

namespace thp::exporter {
namespace {

using exchange::materia;
using tables::asignomt;

enum class Pass { Subjects, Activities };

// The code for an element whose name is new: its own code while its first ten
// characters are not written; else the first free numbered code. A code longer
// than ten keeps its first eight and last two characters; where that is
// written already, numbering goes on until a free code is found, so that no
// subject with a new name is lost.
std::string codeForNewName(ExactCodes& codes, const std::string& code, const std::string& first10) {
  if (!codes.contains(first10)) {
    std::string candidate = code.size() > kCodeWidth ? firstEightLastTwo(code) : code;
    if (!codes.contains(candidate)) return candidate;
  }
  return codes.firstFreeNumbered(first10, 9);
}

// The subjects' or the activities' records, against the run's two registries.
struct CatalogueRecords : SectionRun {
  Pass pass;

  bool operator()(std::size_t i, dbf::RecordBuffer& record) const {
    const std::string code = valueOf(i, materia["codigo"]);
    const std::string name = valueOf(i, materia["nombre"]);
    const bool isActivity =
        text::fromCp1252(code) == text::trim(section.value(i, materia["codigo_actividad"]));
    if (isActivity != (pass == Pass::Activities)) return false;

    const std::string first10 = cut(code, kCodeWidth);
    std::string candidate;
    if (!context.ListaNombres.contains(name)) {
      context.ListaNombres.add(name);
      candidate = codeForNewName(context.ListaCodigos, code, first10);
    } else {
      candidate = first10;
    }
    if (context.ListaCodigos.contains(candidate)) {
      note(i, text::fromCp1252(code), notice::kDuplicateSubject,
           "omitida: su nombre y su código '" + text::fromCp1252(candidate) +
               "' ya están en ASIGNOMT");
      return false;
    }
    context.ListaCodigos.add(candidate);
    if (candidate != code)
      note(i, text::fromCp1252(code), notice::kOtherCode,
           "escrita con el código '" + text::fromCp1252(candidate) + "'");

    record.setText(asignomt["COD"], candidate);
    record.setText(asignomt["CODLARGO"], text::left(name, 10));
    record.setText(asignomt["NOMBRE"], name);
    if (pass == Pass::Subjects) {
      record.setText(asignomt["CODTAREA"], valueOf(i, materia["codigo_actividad"]));
      record.setBoolean(asignomt["ESTAREA"], false);
    } else {
      record.setText(asignomt["CODTAREA"], candidate);
      record.setBoolean(asignomt["ESTAREA"], true);
    }
    Identifier identifier =
        identifierOf(i, materia["idmateria"], kAsignomt, asignomt["IDASIG"], true);
    record.setText(asignomt["IDASIG"], identifier.stored);
    context.identifiers[kAsignomt].push_back(std::move(identifier.own));
    return true;
  }
};

}  // namespace

void ExportarMaterias(ExportContext& context) {
  writeRecords<CatalogueRecords>(context, exchange::kMaterias, kAsignomt, Pass::Subjects);
}

void ExportarActividades(ExportContext& context) {
  writeRecords<CatalogueRecords>(context, exchange::kMaterias, kAsignomt, Pass::Activities);
  finishTable(context, kAsignomt);
}

}  // namespace thp::exporter
