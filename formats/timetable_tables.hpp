#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dbf/table_layout.hpp"
#include "formats/named_lists.hpp"

// The six tables the export re-creates in the working directory, and the name
// of the solution table the timetabling program writes.
namespace thp::tables {

// The six tables, in the order the export writes them.
enum TableId : std::size_t {
  kAsignomt,    // subjects and activities
  kProft,       // teachers
  kAulat,       // rooms
  kGrupost,     // groups
  kDiashorast,  // time slots
  kAsigt,       // teaching assignments
  kTableCount
};

// A field as the layouts below give it: a literal, so that the place code
// names it by is found in its layout while compiling.
struct FieldEntry {
  std::string_view name;
  dbf::FieldType type;
  std::uint8_t length;
};

constexpr FieldEntry textField(std::string_view name, std::uint8_t width) {
  return {name, dbf::FieldType::Character, width};
}
constexpr FieldEntry fixedField(std::string_view name, dbf::FieldType type) {
  return {name, type, static_cast<std::uint8_t>(dbf::fixedWidth(type))};
}
constexpr FieldEntry logicalField(std::string_view name) {
  return fixedField(name, dbf::FieldType::Logical);
}
constexpr FieldEntry integerField(std::string_view name) {
  return fixedField(name, dbf::FieldType::Integer);
}
constexpr FieldEntry doubleField(std::string_view name) {
  return fixedField(name, dbf::FieldType::Double);
}

// Each table's fields in record order; proft["ABREV"] is the place of PROFT's
// ABREV, found while compiling.
inline constexpr NamedList asignomt{std::array{textField("COD", 10), textField("CODLARGO", 10),
                                               textField("NOMBRE", 80), textField("CODTAREA", 10),
                                               logicalField("ESTAREA"), textField("IDASIG", 10)}};
inline constexpr NamedList proft{std::array{textField("ABREV", 10), textField("NOMBRE", 80),
                                            textField("DEPART", 40), textField("DNI", 14),
                                            textField("IDPROF", 10)}};
inline constexpr NamedList aulat{std::array{textField("ABREV", 10), textField("NOMBRE", 80),
                                            textField("EDIFICIO", 1), integerField("MAXALUM"),
                                            textField("IDAULA", 20)}};
inline constexpr NamedList grupost{std::array{
    textField("ABREV", 10), textField("TURNO", 1), textField("NIVEL", 5), textField("CURSO", 3),
    textField("GRUPO", 2), textField("MARCO", 1), textField("IDGRUPO", 10),
    textField("IDCURSO", 10), textField("DESCRIP", 80), textField("TUTOR", 10)}};
inline constexpr NamedList diashorast{
    std::array{textField("DIHO", 10), textField("CODDIHO", 10), textField("DIA", 20),
               textField("TEXTODIA", 20), textField("HORA", 8), textField("TEXTOHOR", 15),
               textField("HORADESDE", 8), textField("HORAHASTA", 8), textField("MINUTOS", 8),
               textField("MARCO", 1), textField("MARCOXML", 10), integerField("SESION_ORDEN"),
               textField("PLANTILLA", 20)}};
inline constexpr NamedList asigt{std::array{
    textField("CASIG", 10), textField("CPROF", 10), textField("CGRUP", 10), textField("CAULA", 10),
    textField("TURNO", 1), textField("NIVEL", 5), textField("CURSO", 3), textField("GRUPO", 2),
    doubleField("HORAS"), textField("SESIONES", 20), textField("CTAREA", 10),
    textField("NCONEX", 4), textField("IDCURSO", 10), textField("IDGRUP", 10),
    textField("IDASIG", 10), textField("IDPROF", 10)}};

// Each table with its name and its fields, in TableId order.
struct TableEntry {
  TableId id;
  std::string_view name;  // without extension, in capitals
  std::span<const FieldEntry> fields;
};
inline constexpr std::array<TableEntry, kTableCount> kTables = {{
    {kAsignomt, "ASIGNOMT", asignomt.items},
    {kProft, "PROFT", proft.items},
    {kAulat, "AULAT", aulat.items},
    {kGrupost, "GRUPOST", grupost.items},
    {kDiashorast, "DIASHORAST", diashorast.items},
    {kAsigt, "ASIGT", asigt.items},
}};
static_assert(rowsInIdOrder(kTables));

// The layout the export writes a table with.
const dbf::TableLayout& layoutOf(TableId table);

// The data files of the six tables in that order ("ASIGNOMT.DBF", …).
std::vector<std::string> exportedFileNames();

inline constexpr const char* kSolucFile = "SOLUC.DBF";

}  // namespace thp::tables
