// AULAT: one record per room. A room without a code takes the start of its
// name; codes are unique without regard to case and at most ten characters.
#include "export/section_export.hpp"

namespace thp::exporter {
namespace {

using exchange::aula;
using tables::aulat;

// A taken code is numbered after its first nine characters while the number
// fits in ten; a code that is, or so would become, longer than ten is
// numbered after its first eight, whether or not it was taken.
std::string roomCode(CaseInsensitiveCodes& codes, const std::string& code) {
  if (codes.contains(code)) {
    const unsigned long k = codes.firstFreeNumber(code, 9);
    const std::string number = std::to_string(k);
    const std::string_view first9 = text::left(code, 9);
    if (first9.size() + number.size() <= kCodeWidth) return std::string(first9) + number;
    return codes.firstFreeNumbered(code, 8);
  }
  if (code.size() > kCodeWidth) return codes.firstFreeNumbered(code, 8);
  return code;
}

struct RoomRecords : SectionRun {
  CaseInsensitiveCodes codes{};

  bool operator()(std::size_t i, dbf::RecordBuffer& record) {
    const std::string own = valueOf(i, aula["codigo"]);
    const std::string name = valueOf(i, aula["nombre"]);
    const std::string code = roomCode(codes, own.empty() ? cut(name, 4) : own);
    if (code != own)
      note(i, text::fromCp1252(own.empty() ? name : own), notice::kOtherCode,
           "escrita con el código '" + text::fromCp1252(code) + "'");
    codes.add(code);

    record.setText(aulat["ABREV"], code);
    record.setText(aulat["NOMBRE"], name);
    onAttribute(i, aula["capacidad_alumnos"], [&] {
      record.setIntegerFromText(aulat["MAXALUM"], valueOf(i, aula["capacidad_alumnos"]));
    });
    const Identifier identifier = identifierOf(i, aula["idaula"], kAulat, aulat["IDAULA"], false);
    record.setText(aulat["IDAULA"], identifier.stored);
    return true;
  }
};

}  // namespace

void ExportarAulas(ExportContext& context) {
  exportSection<RoomRecords>(context, exchange::kAulas, kAulat);
}

}  // namespace thp::exporter
