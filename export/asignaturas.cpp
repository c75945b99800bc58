// ASIGT: one record per teaching assignment whose subject is found, joined to
// its group, subject and teacher by the identifiers the earlier transforms of
// the run were given.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "export/section_export.hpp"
#include "export/sessions.hpp"
#include "formats/dbf/key_index.hpp"
#include "formats/dbf/table.hpp"

namespace thp::exporter {
namespace {

using exchange::asignatura;
using tables::asignomt;
using tables::asigt;
using tables::grupost;
using tables::proft;

// The fields each lookup carries; a found record gives their values by their
// place here.
constexpr NamedList groupValues{
    std::to_array<std::string_view>({"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "IDCURSO"})};
constexpr NamedList subjectValues{std::to_array<std::string_view>({"COD", "CODTAREA"})};
constexpr NamedList teacherValues{std::to_array<std::string_view>({"ABREV"})};

// Places of fields as a lookup takes them.
template <std::size_t N>
std::vector<std::size_t> carried(const std::array<std::size_t, N>& places) {
  return {places.begin(), places.end()};
}

// The run's new tables, held exclusively while the assignments are joined to
// them, and searched by the whole identifier that their transforms stored for
// each record, not by the field's value, which a long identifier leaves cut:
// MATERIA00006 must not find the record of MATERIA00005 because both are
// stored as MATERIA000. The lookups carry the values the assignments take from
// a found record.
struct Joins {
  explicit Joins(const ExportContext& context)
      : groupTable(open(context, kGrupost)),
        groups(groupTable, context.identifiers[kGrupost], carried(placesIn(grupost, groupValues))),
        subjectTable(open(context, kAsignomt)),
        subjects(subjectTable, context.identifiers[kAsignomt],
                 carried(placesIn(asignomt, subjectValues))),
        teacherTable(open(context, kProft)),
        teachers(teacherTable, context.identifiers[kProft],
                 carried(placesIn(proft, teacherValues))) {}

  static dbf::Table open(const ExportContext& context, TableId table) {
    return dbf::Table::open(context.tables.stagedFile(table), dbf::Access::Exclusive);
  }

  const dbf::Table groupTable;
  const dbf::Lookup groups;
  const dbf::Table subjectTable;
  const dbf::Lookup subjects;
  const dbf::Table teacherTable;
  const dbf::Lookup teachers;
};

struct AssignmentRecords : SectionRun {
  const Joins joins{context};

  bool operator()(std::size_t i, dbf::RecordBuffer& record) const {
    // Joined on the identifiers as the document gives them: two that the
    // code page makes equal ("MĀ" and "MĂ" are both stored as "M?") stay two.
    const std::string_view groupId = text::trim(section.value(i, asignatura["cgrupo"]));
    const std::string_view subjectId = text::trim(section.value(i, asignatura["casig"]));
    const std::string_view teacherId = text::trim(section.value(i, asignatura["cprofe"]));
    const auto group = joins.groups.find(groupId);
    const auto subject = joins.subjects.find(subjectId);
    const auto teacher = joins.teachers.find(teacherId);
    // The hours come before the subject test: a bad count ends the run even
    // for an assignment that would get no record.
    const Sessions hours = onAttribute(i, asignatura["nhoras"], [&] {
      return sessionsFromHours(valueOf(i, asignatura["nhoras"]), context.decimalSeparator);
    });

    const std::string_view subjectCode = subject ? subject->value(subjectValues["COD"]) : "";
    if (subjectCode.empty()) {
      note(i, std::string(subjectId), notice::kNoSubject,
           "omitida: su materia no está en ASIGNOMT");
      return false;
    }
    if (!group)
      note(i, std::string(groupId), notice::kNoGroup,
           "escrita sin grupo: el grupo no está en GRUPOST");
    if (!teacher)
      note(i, std::string(teacherId), notice::kNoTeacher,
           "escrita sin profesor: el profesor no está en PROFT");

    record.setText(asigt["CASIG"], subjectCode);
    if (teacher) record.setText(asigt["CPROF"], teacher->value(teacherValues["ABREV"]));
    if (group) {
      record.setText(asigt["CGRUP"], group->value(groupValues["ABREV"]));
      record.setText(asigt["TURNO"], group->value(groupValues["TURNO"]));
      record.setText(asigt["NIVEL"], group->value(groupValues["NIVEL"]));
      record.setText(asigt["CURSO"], group->value(groupValues["CURSO"]));
      record.setText(asigt["GRUPO"], group->value(groupValues["GRUPO"]));
      record.setText(asigt["IDCURSO"], group->value(groupValues["IDCURSO"]));
    }
    record.setDouble(asigt["HORAS"], double{hours.hours});
    record.setText(asigt["SESIONES"], hours.sessions);
    record.setText(asigt["CTAREA"], subject->value(subjectValues["CODTAREA"]));
    record.setText(asigt["NCONEX"], valueOf(i, asignatura["conexion"]));
    record.setText(asigt["IDGRUP"], text::toCp1252(groupId));
    record.setText(asigt["IDASIG"], text::toCp1252(subjectId));
    record.setText(asigt["IDPROF"], text::toCp1252(teacherId));
    return true;
  }
};

}  // namespace

void ExportarAsignaturas(ExportContext& context) {
  exportSection<AssignmentRecords>(context, exchange::kAsignaturas, kAsigt);
}

}  // namespace thp::exporter
