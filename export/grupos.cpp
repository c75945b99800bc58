// GRUPOST: one record per group, with a code unique without regard to case.
#include "export/section_export.hpp"

namespace thp::exporter {
namespace {

using exchange::grupo;
using tables::grupost;

// A taken code is numbered after its first nine characters (after eight once
// the number has two digits); a longer code keeps its first eight and last
// two, and is numbered as a taken one where that is given already.
std::string groupCode(CaseInsensitiveCodes& codes, const std::string& code) {
  if (codes.contains(code)) return codes.firstFreeNumbered(code, 9);
  if (code.size() <= kCodeWidth) return code;
  std::string shortened = firstEightLastTwo(code);
  if (!codes.contains(shortened)) return shortened;
  return codes.firstFreeNumbered(code, 9);
}

struct GroupRecords : SectionRun {
  CaseInsensitiveCodes codes{};

  bool operator()(std::size_t i, dbf::RecordBuffer& record) {
    const std::string own = valueOf(i, grupo["codigo"]);
    const std::string code = groupCode(codes, own);
    if (code != own)
      note(i, text::fromCp1252(own), notice::kOtherCode,
           "escrito con el código '" + text::fromCp1252(code) + "'");
    codes.add(code);

    record.setText(grupost["ABREV"], code);
    record.setText(grupost["NIVEL"], valueOf(i, grupo["codigo_nivel"]));
    record.setText(grupost["CURSO"], valueOf(i, grupo["curso"]));
    record.setText(grupost["GRUPO"], valueOf(i, grupo["cgrupo"]));
    record.setText(grupost["MARCO"], "0");
    Identifier identifier = identifierOf(i, grupo["idgrupo"], kGrupost, grupost["IDGRUPO"], true);
    const Identifier course =
        identifierOf(i, grupo["idcurso"], kGrupost, grupost["IDCURSO"], false);
    record.setText(grupost["IDGRUPO"], identifier.stored);
    record.setText(grupost["IDCURSO"], course.stored);
    record.setText(grupost["DESCRIP"], valueOf(i, grupo["nombre"]));
    context.identifiers[kGrupost].push_back(std::move(identifier.own));
    return true;
  }
};

}  // namespace

void ExportarGrupos(ExportContext& context) {
  exportSection<GroupRecords>(context, exchange::kGrupos, kGrupost);
}

}  // namespace thp::exporter
