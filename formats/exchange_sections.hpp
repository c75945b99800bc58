#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/named_lists.hpp"
#include "formats/xml/exchange_document.hpp"

// The sections of the exchange document that the export reads, and the
// attributes of their items, in the order the queries collect them.
namespace thp::exchange {

enum Section : std::size_t {
  kMaterias,
  kProfesores,
  kAulas,
  kGrupos,
  kFranjas,
  kAsignaturas,
  kSectionCount
};

// Each section's attributes; materia["codigo"] is the place of a dmateria's
// codigo among the values read, found while compiling.
using Attributes = std::span<const std::string_view>;
inline constexpr NamedList materia{
    std::to_array<std::string_view>({"codigo", "nombre", "codigo_actividad", "idmateria"})};
inline constexpr NamedList profesor{std::to_array<std::string_view>(
    {"codigo", "nombre", "apellido1", "apellido2", "documento", "idprofesor"})};
inline constexpr NamedList aula{
    std::to_array<std::string_view>({"codigo", "nombre", "capacidad_alumnos", "idaula"})};
inline constexpr NamedList grupo{std::to_array<std::string_view>(
    {"codigo", "nombre", "codigo_nivel", "curso", "cgrupo", "idgrupo", "idcurso"})};
inline constexpr NamedList franja{
    std::to_array<std::string_view>({"dia_semana", "posicion", "hora_inicio", "hora_final"})};
inline constexpr NamedList asignatura{
    std::to_array<std::string_view>({"cgrupo", "casig", "cprofe", "conexion", "nhoras"})};
// The attributes of the root `centro` that the result document repeats.
inline constexpr NamedList header{
    std::to_array<std::string_view>({"codigo_interno", "nombre", "curso", "version"})};

// Each section with its items' place in the document, /centro/<container>/<item>,
// in Section order.
struct SectionEntry {
  Section id;
  std::string_view container;
  std::string_view item;
  Attributes attributes;
};
inline constexpr std::array<SectionEntry, kSectionCount> kSections = {{
    {kMaterias, "materias", "dmateria", materia.items},
    {kProfesores, "profesores", "profesor", profesor.items},
    {kAulas, "aulas", "daula", aula.items},
    {kGrupos, "grupos", "dgrupo", grupo.items},
    {kFranjas, "franjashorarias", "franjahoraria", franja.items},
    {kAsignaturas, "asignaturas", "dasignatura", asignatura.items},
}};
static_assert(rowsInIdOrder(kSections));

// The queries for the six sections, indexed by Section, then that of the
// result document's solucion_horario, which tells a result document picked by
// mistake from an exchange document.
const std::vector<xml::SectionQuery>& exportQueries();
inline constexpr std::size_t kSolucionHorario = kSectionCount;

// The header attributes of the root `centro`, in the order of `header`.
const std::vector<std::string>& headerAttributes();

// The container and item names of a section, for messages ("materias/dmateria").
std::string sectionName(Section section);

// Throws thp::Error (errors::kNotExchangeDocument) unless the document's root
// is `centro` without a namespace; `unchanged` says what the refusal spared.
void requireCentroRoot(const xml::ExchangeDocument& document, const std::filesystem::path& file,
                       const std::string& unchanged);

}  // namespace thp::exchange
