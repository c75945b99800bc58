// PROFT: one record per teacher, with a code unique without regard to case.
#include "export/section_export.hpp"

namespace thp::exporter {
namespace {

using exchange::profesor;
using tables::proft;

struct TeacherRecords : SectionRun {
  CaseInsensitiveCodes codes{};

  bool operator()(std::size_t i, dbf::RecordBuffer& record) {
    const std::string own = valueOf(i, profesor["codigo"]);
    // A longer code would be cut by its field; cut it here so it is compared
    // as it will be stored.
    std::string code = cut(own, kCodeWidth);
    if (codes.contains(code)) code = codes.firstFreeNumbered(code, 9);
    if (code != own)
      note(i, text::fromCp1252(own), notice::kOtherCode,
           "escrito con el código '" + text::fromCp1252(code) + "'");
    codes.add(code);

    record.setText(proft["ABREV"], code);
    record.setText(proft["NOMBRE"], valueOf(i, profesor["nombre"]) + ", " +
                                        valueOf(i, profesor["apellido1"]) + " " +
                                        valueOf(i, profesor["apellido2"]));
    record.setText(proft["DNI"], valueOf(i, profesor["documento"]));
    Identifier identifier = identifierOf(i, profesor["idprofesor"], kProft, proft["IDPROF"], true);
    record.setText(proft["IDPROF"], identifier.stored);
    context.identifiers[kProft].push_back(std::move(identifier.own));
    return true;
  }
};

}  // namespace

void ExportarProfesores(ExportContext& context) {
  exportSection<TeacherRecords>(context, exchange::kProfesores, kProft);
}

}  // namespace thp::exporter
