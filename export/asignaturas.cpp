// ASIGT: one record per teaching assignment whose subject is found, joined to
// its group, subject and teacher by the identifiers the earlier transforms of
// the run were given.
#include <initializer_list>
#include <optional>
#include <vector>

#include "export/export_context.hpp"
#include "export/sessions.hpp"
#include "formats/dbf/key_index.hpp"
#include "formats/dbf/table.hpp"
#include "formats/exchange_sections.hpp"
#include "formats/timetable_tables.hpp"

namespace thp::exporter {
namespace {

namespace a = exchange::asignatura;

struct Fields {
  std::size_t casig, cprof, cgrup, turno, nivel, curso, grupo, horas, sesiones, ctarea, nconex,
      idcurso, idgrup, idasig, idprof;
  explicit Fields(const dbf::TableLayout& l)
      : casig(l.indexOf("CASIG")),
        cprof(l.indexOf("CPROF")),
        cgrup(l.indexOf("CGRUP")),
        turno(l.indexOf("TURNO")),
        nivel(l.indexOf("NIVEL")),
        curso(l.indexOf("CURSO")),
        grupo(l.indexOf("GRUPO")),
        horas(l.indexOf("HORAS")),
        sesiones(l.indexOf("SESIONES")),
        ctarea(l.indexOf("CTAREA")),
        nconex(l.indexOf("NCONEX")),
        idcurso(l.indexOf("IDCURSO")),
        idgrup(l.indexOf("IDGRUP")),
        idasig(l.indexOf("IDASIG")),
        idprof(l.indexOf("IDPROF")) {}
};

// The fields of a table by name.
std::vector<std::size_t> fieldsOf(const dbf::Table& table,
                                  std::initializer_list<std::string_view> names) {
  std::vector<std::size_t> fields;
  for (const std::string_view name : names) fields.push_back(table.field(name));
  return fields;
}

// The value fields each lookup carries, in the order given to it.
enum GroupValue : std::size_t { kAbrev, kTurno, kNivel, kCurso, kGrupo, kIdcurso };
enum SubjectValue : std::size_t { kCod, kCodtarea };
enum TeacherValue : std::size_t { kTeacherAbrev };

}  // namespace

void ExportarAsignaturas(ExportContext& context) {
  const xml::Section& section = context.document.section(exchange::kAsignaturas);
  dbf::TableWriter& writer = context.tables.writer(kAsigt);
  if (sectionIsTaken(section)) {
    // The run's new tables, held exclusively while the assignments are joined to
    // them, and searched by the whole identifier that their transforms stored
    // for each record, not by the field's value, which a long identifier leaves
    // cut: MATERIA00006 must not find the record of MATERIA00005 because both
    // are stored as MATERIA000. The lookups carry the values the assignments
    // take from a found record.
    const auto open = [&](TableId table) {
      return dbf::Table::open(context.tables.stagedFile(table), dbf::Access::Exclusive);
    };
    const dbf::Table groupTable = open(kGrupost);
    const dbf::Lookup groups(
        groupTable, context.identifiers[kGrupost],
        fieldsOf(groupTable, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "IDCURSO"}));
    const dbf::Table subjectTable = open(kAsignomt);
    const dbf::Lookup subjects(subjectTable, context.identifiers[kAsignomt],
                               fieldsOf(subjectTable, {"COD", "CODTAREA"}));
    const dbf::Table teacherTable = open(kProft);
    const dbf::Lookup teachers(teacherTable, context.identifiers[kProft],
                               fieldsOf(teacherTable, {"ABREV"}));
    static const Fields f(layoutOf(kAsigt));
    dbf::RecordBuffer record(layoutOf(kAsigt));
    for (std::size_t i = 0; i < section.size(); ++i) {
      // Joined on the identifiers as the document gives them: two that the
      // code page makes equal ("MĀ" and "MĂ" are both stored as "M?") stay two.
      const std::string_view groupId = text::trim(section.value(i, a::cgrupo));
      const std::string_view subjectId = text::trim(section.value(i, a::casig));
      const std::string_view teacherId = text::trim(section.value(i, a::cprofe));
      const auto group = groups.find(groupId);
      const auto subject = subjects.find(subjectId);
      const auto teacher = teachers.find(teacherId);
      // The hours come before the subject test: a bad count ends the run even
      // for an assignment that would get no record.
      const Sessions hours = onAttribute(context, exchange::kAsignaturas, i, a::nhoras, [&] {
        return sessionsFromHours(valueOf(section, i, a::nhoras), context.decimalSeparator);
      });

      const std::string_view subjectCode = subject ? subject->value(kCod) : "";
      if (subjectCode.empty()) {
        context.report.note(exchange::kAsignaturas, i, std::string(subjectId), notice::kNoSubject,
                            "omitida: su materia no está en ASIGNOMT");
        continue;
      }
      if (!group)
        context.report.note(exchange::kAsignaturas, i, std::string(groupId), notice::kNoGroup,
                            "escrita sin grupo: el grupo no está en GRUPOST");
      if (!teacher)
        context.report.note(exchange::kAsignaturas, i, std::string(teacherId), notice::kNoTeacher,
                            "escrita sin profesor: el profesor no está en PROFT");

      record.clear();
      record.setText(f.casig, subjectCode);
      if (teacher) record.setText(f.cprof, teacher->value(kTeacherAbrev));
      if (group) {
        record.setText(f.cgrup, group->value(kAbrev));
        record.setText(f.turno, group->value(kTurno));
        record.setText(f.nivel, group->value(kNivel));
        record.setText(f.curso, group->value(kCurso));
        record.setText(f.grupo, group->value(kGrupo));
        record.setText(f.idcurso, group->value(kIdcurso));
      }
      record.setDouble(f.horas, double{hours.hours});
      record.setText(f.sesiones, hours.sessions);
      record.setText(f.ctarea, subject->value(kCodtarea));
      record.setText(f.nconex, valueOf(section, i, a::conexion));
      record.setText(f.idgrup, text::toCp1252(groupId));
      record.setText(f.idasig, text::toCp1252(subjectId));
      record.setText(f.idprof, text::toCp1252(teacherId));
      writer.append(record);
    }
  }
  context.tables.finish(kAsigt);
  context.report.records[kAsigt] = writer.recordCount();
}

}  // namespace thp::exporter
