// ASIGT: teaching assignments joined to the groups, subjects and teachers
// written earlier in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/tests/export_fixture.hpp"

namespace thp::exporter::testing {
namespace {

using ExportAsignaturas = ExportTest;

// Lookups with traps: an empty subject code (M03), subjects sharing M04, teachers sharing P03 and
// one with no identifier, groups sharing G03, one with no identifier and one whose identifier is
// longer than ten.
Document lookupSchool() {
  Document d;
  d.materias = {{"MAT", "Matemáticas", "MAT-A", "M01"}, {"LEN", "Lengua", "LEN-A", "M02"},
                {"TUT", "Tutoría", "TUT", "A01"},       {"", "Sin código", "X", "M03"},
                {"FIS", "Física", "F", "M04"},          {"QUI", "Química", "Q", "M04"}};
  d.profesores = {{"ana", "Ana", "", "", "", "P01"},
                  {"LUIS", "Luis", "", "", "", "P02"},
                  {"VACIO", "Sin identificador", "", "", "", ""},
                  {"DUP1", "Primero", "", "", "", "P03"},
                  {"DUP2", "Segundo", "", "", "", "P03"}};
  d.grupos = {{"1ESO-A", "1º A", "ESO", "1", "A", "G01", "C1"},
              {"2ESO-B", "2º B", "ESO", "2", "B", "G02", "C2"},
              {"SINID", "Sin identificador", "BACH", "1", "A", "", "C9"},
              {"LARGO", "Identificador largo", "BACH", "2", "L", "GRUPO-LARGO1", "C3"},
              {"DUPG1", "Primero", "FP", "1", "X", "G03", "C4"},
              {"DUPG2", "Segundo", "FP", "2", "Y", "G03", "C5"}};
  return d;
}

// Each assignment is joined to a group, subject and teacher on its trimmed identifiers; the
// comments on the rows say what each one tests.
TEST_F(ExportAsignaturas, JoinsGroupSubjectAndTeacher) {
  Document d = lookupSchool();
  d.asignaturas = {
      {" G01 ", " M01 ", " P01 ", " 12345 ", " 4 "},
      {"G99", "M99", "P01", "", "2"},           // subject not found: no record
      {"G99", "M02", "P99", "", "3"},           // group and teacher not found, after a found one
      {"g01", "A01", "p01", "", "1"},           // identifiers differ in case: not found
      {"", "M01", "", "", "1"},                 // an empty key finds nothing
      {"GRUPO-LARGO1", "M04", "P03", "", "1"},  // longer than its field; duplicates
      {"G03", "M03", "P01", "", "1"},           // subject found, but its code is empty
      {"G03", "M01", "P02", "", "1"},           // duplicate group identifier: the first
  };
  exportDocument(d);

  const auto r = rows("ASIGT");
  // Eight assignments give six records: the one whose subject M99 is not found and the one whose
  // subject M03 has an empty code are dropped.
  ASSERT_EQ(r.size(), 6u);
  // The padded identifiers match once trimmed; the connection "12345" keeps four characters, 4
  // hours give four sessions, and CTAREA is the subject's activity code.
  EXPECT_EQ(r[0], (Row{{"CASIG", "MAT"},
                       {"CPROF", "ana"},
                       {"CGRUP", "1ESO-A"},
                       {"CAULA", ""},
                       {"TURNO", ""},
                       {"NIVEL", "ESO"},
                       {"CURSO", "1"},
                       {"GRUPO", "A"},
                       {"HORAS", "4"},
                       {"SESIONES", "1111"},
                       {"CTAREA", "MAT-A"},
                       {"NCONEX", "1234"},
                       {"IDCURSO", "C1"},
                       {"IDGRUP", "G01"},
                       {"IDASIG", "M01"},
                       {"IDPROF", "P01"}}));

  // A group and a teacher not found leave their codes and the group's level, course and letter
  // empty, while IDGRUP and IDPROF keep the document's values.
  EXPECT_EQ(r[1], (Row{{"CASIG", "LEN"},
                       {"CPROF", ""},
                       {"CGRUP", ""},
                       {"CAULA", ""},
                       {"TURNO", ""},
                       {"NIVEL", ""},
                       {"CURSO", ""},
                       {"GRUPO", ""},
                       {"HORAS", "3"},
                       {"SESIONES", "111"},
                       {"CTAREA", "LEN-A"},
                       {"NCONEX", ""},
                       {"IDCURSO", ""},
                       {"IDGRUP", "G99"},
                       {"IDASIG", "M02"},
                       {"IDPROF", "P99"}}));

  // Lookups heed case: "g01" finds no group and "p01" no teacher, and IDGRUP stores "g01" as
  // given.
  EXPECT_EQ(r[2].at("CASIG"), "TUT");
  EXPECT_EQ(r[2].at("CTAREA"), "TUT");
  EXPECT_EQ(r[2].at("CGRUP"), "");
  EXPECT_EQ(r[2].at("CPROF"), "");
  EXPECT_EQ(r[2].at("IDGRUP"), "g01");

  // An empty key finds neither the group nor the teacher whose identifier is empty.
  EXPECT_EQ(r[3].at("CASIG"), "MAT");
  EXPECT_EQ(r[3].at("CGRUP"), "");  // not the group SINID
  EXPECT_EQ(r[3].at("IDCURSO"), "");
  EXPECT_EQ(r[3].at("CPROF"), "");  // not the teacher VACIO

  // GRUPO-LARGO1 is matched whole and stored cut to ten characters; the shared identifiers M04 and
  // P03 resolve to their first holders, FIS and DUP1.
  EXPECT_EQ(r[4].at("CGRUP"), "LARGO");
  EXPECT_EQ(r[4].at("IDCURSO"), "C3");
  EXPECT_EQ(r[4].at("IDGRUP"), "GRUPO-LARG");
  EXPECT_EQ(r[4].at("CASIG"), "FIS");
  EXPECT_EQ(r[4].at("CPROF"), "DUP1");

  // G03 resolves to the first group holding it, DUPG1, with its level FP.
  EXPECT_EQ(r[5].at("CGRUP"), "DUPG1");
  EXPECT_EQ(r[5].at("NIVEL"), "FP");
  EXPECT_EQ(r[5].at("CPROF"), "LUIS");
}

// The hours as read back from HORAS, and the sessions as UTF-8 text.
struct HoursCase {
  std::string nhoras;  // written with a comma; the run's separator replaces it
  float hours;
  std::string sesiones;
};

// Every case is exported with both separators, all in one document; a case's record is found by
// its index.
TEST_F(ExportAsignaturas, TurnsHoursIntoSessions) {
  const std::string thirteen(13, '1');
  // Traces: "15" has ceiling 15, over thirteen by 2; "2,3" has ceiling 3 and a fraction, so
  // "111½"; "-1,5" has ceiling -1, so only the half is written.
  const std::vector<HoursCase> cases = {
      {"3", 3.0f, "111"},      {"1,5", 1.5f, "11½"},          {"0", 1.0f, "1½"},
      {"13", 13.0f, thirteen}, {"15", 15.0f, "2" + thirteen}, {"20,5", 20.5f, "8" + thirteen + "½"},
      {"0,25", 0.25f, "1½"},   {"2,3", 2.3f, "111½"},  // kept in single precision
      {"-1,5", -1.5f, "½"},
  };
  for (const char separator : {',', '.'}) {
    SCOPED_TRACE(std::string("separator ") + separator);
    Document d = lookupSchool();
    for (const auto& c : cases) {
      std::string nhoras = c.nhoras;
      // The case's comma becomes the separator under test, e.g. "20,5" becomes "20.5" in the
      // second round.
      std::replace(nhoras.begin(), nhoras.end(), ',', separator);
      d.asignaturas.push_back({"G01", "M01", "P01", "", nhoras});
    }
    exportDocument(d, separator);

    const dbf::Table t = open("ASIGT");
    ASSERT_EQ(t.recordCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE("nhoras " + cases[i].nhoras);
      // Compared with the float widened to double, since 2.3f is not the double 2.3.
      EXPECT_EQ(t.number(i, t.field("HORAS"), '.'), double{cases[i].hours});
      // SESIONES holds Windows-1252 bytes; converting them lets the half mark compare with "½".
      EXPECT_EQ(text::fromCp1252(t.rawText(i, t.field("SESIONES"))), cases[i].sesiones);
    }
  }
}

// Identifiers longer than their field that share their first ten characters:
// each assignment finds the record of its own identifier, never that of
// another whose stored value is cut alike, and every cut is reported.
TEST_F(ExportAsignaturas, LongIdentifiersMatchWholeNeverByTheirCutPrefix) {
  // Every long identifier here shares its first ten characters with another: MATERIA00005 and
  // MATERIA00006 both store "MATERIA000", and the two groups both store "GRUPO00000".
  Document d;
  d.materias = {{"M5", "Materia cinco", "X", "MATERIA00005"},
                {"M6", "Materia seis", "X", "MATERIA00006"}};
  d.profesores = {{"P5", "Cinco", "", "", "", "PROFESOR0005"},
                  {"P6", "Seis", "", "", "", "PROFESOR0006"}};
  d.grupos = {{"G5", "Grupo cinco", "ESO", "1", "A", "GRUPO000005", "C5"},
              {"G6", "Grupo seis", "ESO", "2", "B", "GRUPO000006", "CURSO0000006"}};
  d.asignaturas = {{"GRUPO000006", "MATERIA00006", "PROFESOR0006", "", "1"},
                   {"GRUPO000005", "MATERIA00005", "PROFESOR0005", "", "1"},
                   {"GRUPO000007", "MATERIA00006", "PROFESOR0007", "", "1"},
                   {"GRUPO000005", "MATERIA00007", "PROFESOR0005", "", "1"}};
  // The assignments: both joins found, in either order; then group and teacher unknown but subject
  // found; then a subject that is unknown yet cuts like a known one.
  const ExportReport report = exportDocument(d);

  const auto r = rows("ASIGT");
  // The fourth assignment finds no subject, so three records remain.
  ASSERT_EQ(r.size(), 3u);  // MATERIA00007 is no subject, though it is cut alike
  const struct {
    const char *casig, *cprof, *cgrup, *idcurso;
  } expected[] = {{"M6", "P6", "G6", "CURSO00000"}, {"M5", "P5", "G5", "C5"}, {"M6", "", "", ""}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].at("CASIG"), expected[i].casig);
    EXPECT_EQ(r[i].at("CPROF"), expected[i].cprof);
    EXPECT_EQ(r[i].at("CGRUP"), expected[i].cgrup);
    EXPECT_EQ(r[i].at("IDCURSO"), expected[i].idcurso);
  }
  EXPECT_EQ(r[0].at("IDASIG"), "MATERIA000");  // the table's width stays

  // The cut notices as section, position from 1, and identifier; the assignments' identifiers add
  // none here, and C5 is short enough to give none.
  std::vector<std::string> cut;
  for (const Notice& n : report.notices)
    if (n.code == notice::kCutIdentifier)
      cut.push_back(exchange::sectionName(n.section) + " " + std::to_string(n.position) + " " +
                    n.identifier);
  EXPECT_EQ(cut, (std::vector<std::string>{
                     "materias/dmateria 1 MATERIA00005", "materias/dmateria 2 MATERIA00006",
                     "profesores/profesor 1 PROFESOR0005", "profesores/profesor 2 PROFESOR0006",
                     "grupos/dgrupo 1 GRUPO000005", "grupos/dgrupo 2 GRUPO000006",
                     "grupos/dgrupo 2 CURSO0000006"}));
  const auto first = std::find_if(report.notices.begin(), report.notices.end(),
                                  [](const Notice& n) { return n.code == notice::kCutIdentifier; });
  // The first cut notice names the width, the table and field, and the ten characters kept.
  EXPECT_EQ(first->message,
            "identificador de más de 10 caracteres: ASIGNOMT.IDASIG guarda solo 'MATERIA000', y "
            "así volverá en el documento de resultado");
}

}  // namespace
}  // namespace thp::exporter::testing
