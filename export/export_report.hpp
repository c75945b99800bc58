#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exchange_sections.hpp"
#include "formats/timetable_tables.hpp"

namespace thp::exporter {

// An element of the exchange document that got no record, or got a code other
// than its own: what an office wants to check after an export.
struct Notice {
  exchange::Section section;
  std::size_t position;    // 1-based, within the section's items in document order
  std::string identifier;  // the item's own code or identifier (UTF-8)
  std::string_view code;   // what happened, for scripts: one of notice:: below
  std::string message;     // what happened (UTF-8, Spanish)
};

// The stable codes of what can happen to an element.
namespace notice {
inline constexpr std::string_view kLoneItem = "seccion_de_un_elemento";
inline constexpr std::string_view kOtherCode = "codigo_cambiado";
inline constexpr std::string_view kDuplicateSubject = "materia_repetida";
inline constexpr std::string_view kCutIdentifier = "identificador_cortado";
inline constexpr std::string_view kConvertedIdentifier = "identificador_convertido";
inline constexpr std::string_view kWeekdayOutOfRange = "dia_fuera_de_rango";
inline constexpr std::string_view kNoSubject = "asignatura_sin_materia";
inline constexpr std::string_view kNoGroup = "asignatura_sin_grupo";
inline constexpr std::string_view kNoTeacher = "asignatura_sin_profesor";
}  // namespace notice

// The six tables in the order the export writes them, and their layouts.
using tables::TableId;
using enum tables::TableId;
using tables::layoutOf;

struct ExportReport {
  std::array<std::size_t, kTableCount> records{};  // records written per table
  std::vector<Notice> notices;

  void note(exchange::Section section, std::size_t index, std::string identifier,
            std::string_view code, std::string message) {
    notices.push_back({section, index + 1, std::move(identifier), code, std::move(message)});
  }
};

}  // namespace thp::exporter
