// DIASHORAST: one record per time slot, in document order.
#include <array>

#include "export/section_export.hpp"
#include "formats/numbers.hpp"

namespace thp::exporter {
namespace {

using exchange::franja;
using tables::diashorast;

// Windows-1252 names of the weekdays 1 (Monday) to 7.
constexpr std::array<const char*, 7> kWeekdays = {"Lunes",
                                                  "Martes",
                                                  "Mi\xE9rcoles",
                                                  "Jueves",
                                                  "Viernes",
                                                  "S\xE1"
                                                  "bado",
                                                  "Domingo"};

// A day number outside 1 to 7 has no name.
std::string_view weekdayName(std::int32_t day) {
  return day >= 1 && day <= 7 ? kWeekdays[static_cast<std::size_t>(day - 1)] : "";
}

// Minutes since midnight of a time written hh?mm…: characters 1-2 are the hours,
// 4-5 the minutes. The hours are read first, so that 8:00 is reported by its
// hours "8:"; a text too short for the minutes is reported whole.
std::int64_t minutesOf(const std::string& time) {
  const std::int64_t hours = numbers::toInt(time.substr(0, 2));
  if (time.size() < 5) throw Error("'" + text::fromCp1252(time) + "' no es un valor entero válido");
  return hours * 60 + numbers::toInt(time.substr(3, 2));
}

struct SlotRecords : SectionRun {
  bool operator()(std::size_t i, dbf::RecordBuffer& record) const {
    const auto integer = [&](std::size_t attribute) {
      return onAttribute(i, attribute, [&] { return numbers::toInt(valueOf(i, attribute)); });
    };
    const auto minutesAt = [&](std::size_t attribute, const std::string& time) {
      return onAttribute(i, attribute, [&] { return minutesOf(time); });
    };
    const std::int32_t day = integer(franja["dia_semana"]);
    const std::int32_t period = integer(franja["posicion"]);
    const std::string start = valueOf(i, franja["hora_inicio"]);
    const std::string end = valueOf(i, franja["hora_final"]);
    const std::int64_t startMinutes = minutesAt(franja["hora_inicio"], start);
    const std::int64_t minutes = minutesAt(franja["hora_final"], end) - startMinutes;
    const std::string dayText = std::to_string(day);
    const std::string periodText = std::to_string(period);
    if (weekdayName(day).empty())
      note(i, dayText + "/" + periodText, notice::kWeekdayOutOfRange,
           "día de la semana fuera de 1 a 7: TEXTODIA queda vacío");

    record.setText(diashorast["DIHO"], dayText + periodText);
    record.setText(diashorast["DIA"], dayText);
    record.setText(diashorast["TEXTODIA"], weekdayName(day));
    record.setText(diashorast["HORA"], periodText);
    record.setText(diashorast["TEXTOHOR"], periodText + "-" + start + "-" + end);
    record.setText(diashorast["HORADESDE"], start);
    record.setText(diashorast["HORAHASTA"], end);
    record.setText(diashorast["MINUTOS"], std::to_string(minutes));
    record.setText(diashorast["MARCO"], "0");
    record.setInteger(diashorast["SESION_ORDEN"], period);
    return true;
  }
};

}  // namespace

void ExportarFranjas(ExportContext& context) {
  exportSection<SlotRecords>(context, exchange::kFranjas, kDiashorast);
}

}  // namespace thp::exporter
