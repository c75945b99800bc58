// The export run as a whole: six tables replaced together or not at all, the
// index files, old spellings of the tables and the report.
#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "export/tests/export_fixture.hpp"
#include "storage/platform.hpp"
#include "storage/retry.hpp"

namespace thp::exporter::testing {
namespace {

using ExportRun = ExportTest;

const std::vector<std::string> kTables = {"ASIGNOMT", "PROFT",      "AULAT",
                                          "GRUPOST",  "DIASHORAST", "ASIGT"};

// Matches the temporary names the run leaves beside the tables: a name counts only if it contains
// ".thp-" and ends in ".tmp". For example, "X.thp-7.tmp" matches and "X.tmp" does not. The size
// check keeps the compare inside names shorter than the suffix.
bool isTemporary(const std::string& name) {
  return name.find(".thp-") != std::string::npos && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The files of a directory with the last-update date of the tables blanked, so
// that runs on either side of midnight compare alike.
Files withoutDates(Files files) {
  // Overwrites the three bytes at offsets 1 to 3 of each file with zeros. Files of four bytes or
  // fewer, which hold no such header, are left untouched.
  for (auto& [name, bytes] : files)
    if (bytes.size() > 4) bytes.replace(1, 3, 3, '\0');
  return files;
}

// A document with a single teacher must still produce all six tables. Each has no records, but
// each must carry its full field list with the expected name, type and length in order.
TEST_F(ExportRun, SectionsOfFewerThanTwoItemsGiveSixEmptyTablesWithTheirFields) {
  struct Field {
    std::string name;
    char type;
    std::size_t length;
  };
  // The expected layout of each table, keyed by the names in kTables. at() throws if a table is
  // missing from this map, so every entry of kTables must appear here.
  const std::map<std::string, std::vector<Field>> layouts = {
      {"ASIGNOMT",
       {{"COD", 'C', 10},
        {"CODLARGO", 'C', 10},
        {"NOMBRE", 'C', 80},
        {"CODTAREA", 'C', 10},
        {"ESTAREA", 'L', 1},
        {"IDASIG", 'C', 10}}},
      {"PROFT",
       {{"ABREV", 'C', 10},
        {"NOMBRE", 'C', 80},
        {"DEPART", 'C', 40},
        {"DNI", 'C', 14},
        {"IDPROF", 'C', 10}}},
      {"AULAT",
       {{"ABREV", 'C', 10},
        {"NOMBRE", 'C', 80},
        {"EDIFICIO", 'C', 1},
        {"MAXALUM", 'I', 4},
        {"IDAULA", 'C', 20}}},
      {"GRUPOST",
       {{"ABREV", 'C', 10},
        {"TURNO", 'C', 1},
        {"NIVEL", 'C', 5},
        {"CURSO", 'C', 3},
        {"GRUPO", 'C', 2},
        {"MARCO", 'C', 1},
        {"IDGRUPO", 'C', 10},
        {"IDCURSO", 'C', 10},
        {"DESCRIP", 'C', 80},
        {"TUTOR", 'C', 10}}},
      {"DIASHORAST",
       {{"DIHO", 'C', 10},
        {"CODDIHO", 'C', 10},
        {"DIA", 'C', 20},
        {"TEXTODIA", 'C', 20},
        {"HORA", 'C', 8},
        {"TEXTOHOR", 'C', 15},
        {"HORADESDE", 'C', 8},
        {"HORAHASTA", 'C', 8},
        {"MINUTOS", 'C', 8},
        {"MARCO", 'C', 1},
        {"MARCOXML", 'C', 10},
        {"SESION_ORDEN", 'I', 4},
        {"PLANTILLA", 'C', 20}}},
      {"ASIGT",
       {{"CASIG", 'C', 10},
        {"CPROF", 'C', 10},
        {"CGRUP", 'C', 10},
        {"CAULA", 'C', 10},
        {"TURNO", 'C', 1},
        {"NIVEL", 'C', 5},
        {"CURSO", 'C', 3},
        {"GRUPO", 'C', 2},
        {"HORAS", 'O', 8},
        {"SESIONES", 'C', 20},
        {"CTAREA", 'C', 10},
        {"NCONEX", 'C', 4},
        {"IDCURSO", 'C', 10},
        {"IDGRUP", 'C', 10},
        {"IDASIG", 'C', 10},
        {"IDPROF", 'C', 10}}},
  };

  Document lone;  // a single teacher: an exchange document, but nothing to write
  lone.profesores = {{"JLM", "José", "López", "", "", "P1"}};
  const ExportReport report = exportDocument(lone);

  // SCOPED_TRACE adds the table name to every failure inside the loop, so a wrong field shows
  // which of the six tables it came from.
  for (const auto& table : kTables) {
    SCOPED_TRACE(table);
    const dbf::Table t = open(table);
    EXPECT_EQ(t.recordCount(), 0u);
    const auto& expected = layouts.at(table);
    // This is an ASSERT rather than an EXPECT because the loop below indexes both lists by f and
    // needs their sizes to match first.
    ASSERT_EQ(t.fields().size(), expected.size());
    for (std::size_t f = 0; f < expected.size(); ++f) {
      EXPECT_EQ(t.fields()[f].name, expected[f].name);
      EXPECT_EQ(t.fields()[f].type, expected[f].type) << expected[f].name;
      EXPECT_EQ(t.fields()[f].length, expected[f].length) << expected[f].name;
    }
  }
  // A value-initialised array is all zeros: no table received a record.
  EXPECT_EQ(report.records, (std::array<std::size_t, kTableCount>{}));
  // The lone teacher must give exactly one notice, and it must be the lone-item one.
  ASSERT_EQ(report.notices.size(), 1u);
  EXPECT_EQ(report.notices[0].code, notice::kLoneItem);
}

// Each section of the small school cut to its first item: its table is empty.
class ExportRunSingleItem : public ExportTest, public ::testing::WithParamInterface<TableId> {};

// resize(1) keeps only the first item of the chosen section; every other section keeps all its
// items.
TEST_P(ExportRunSingleItem, SectionWithOneItemGivesAnEmptyTable) {
  Document d = smallSchool();
  const TableId table = GetParam();
  if (table == kAsignomt) d.materias.resize(1);
  if (table == kProft) d.profesores.resize(1);
  if (table == kAulat) d.aulas.resize(1);
  if (table == kGrupost) d.grupos.resize(1);
  if (table == kDiashorast) d.franjas.resize(1);
  if (table == kAsigt) d.asignaturas.resize(1);
  const ExportReport report = exportDocument(d);

  // TableId and Section share their order; the lone item is reported.
  const auto section = static_cast<exchange::Section>(table);
  // Counts the notices that name this section at position 1 and say "un solo elemento". Exactly
  // one must match, so duplicate reports also fail the test.
  const auto lone =
      std::count_if(report.notices.begin(), report.notices.end(), [section](const Notice& n) {
        return n.section == section && n.position == 1 &&
               n.message.find("un solo elemento") != std::string::npos;
      });
  EXPECT_EQ(lone, 1);

  // The loop index t follows kTables, and TableId uses the same order, so t == table picks the
  // emptied table.
  for (std::size_t t = 0; t < kTableCount; ++t) {
    const std::size_t records = open(kTables[t]).recordCount();
    if (t == table) {
      EXPECT_EQ(records, 0u) << kTables[t];
    } else if (t != kAsigt) {  // the assignments need the subjects
      // Every other table must keep the two or more items of the small school, which shows a lone
      // item in one section does not empty the others.
      EXPECT_GE(records, 2u) << kTables[t];
    }
  }
}

// The name generator gives each instance its table name, e.g.
// Sections/ExportRunSingleItem.SectionWithOneItemGivesAnEmptyTable/PROFT.
INSTANTIATE_TEST_SUITE_P(Sections, ExportRunSingleItem,
                         ::testing::Values(kAsignomt, kProft, kAulat, kGrupost, kDiashorast,
                                           kAsigt),
                         [](const auto& p) { return kTables[p.param]; });

// A run that fails leaves the previous tables exactly as they were.
struct FailureCase {
  std::string label;
  // Changes the document so that the second export throws.
  std::function<void(Document&)> spoil;
  // The decimal separator passed to both exports of the case.
  char separator;
  std::string message;  // the text as it stands, first
  std::string place;    // where, on the next line, before the document's line
};

// gtest calls this to print a parameter; without it a failing case would appear as raw bytes
// instead of its label.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class ExportRunFailure : public ExportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportRunFailure, KeepsEveryTableAndLeavesNoTemporaryFile) {
  const FailureCase& c = GetParam();
  // The first successful export creates the six tables that the failed run must leave alone. Its
  // record counts are kept for comparison at the end.
  const ExportReport first = exportDocument(smallSchool(), c.separator);
  const auto before = snapshot();
  ASSERT_EQ(before.size(), kTables.size());

  Document spoilt = smallSchool();
  // These additions make the second run differ from the first. A failed run that still wrote them
  // would therefore show up in changedSince.
  spoilt.materias.push_back({"NUEVA", "Nueva", "N", "M99"});  // changes ASIGNOMT and PROFT
  spoilt.profesores.push_back({"NUEVO", "Nuevo", "", "", "", "P99"});
  c.spoil(spoilt);
  try {
    exportDocument(spoilt, c.separator);
    // Reached only if exportDocument returns normally, which this test counts as a failure.
    FAIL() << "the run should have failed";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), c.message);
    ASSERT_NE(error.place(), nullptr);
    EXPECT_GT(error.place()->line, 0u);
    EXPECT_EQ(std::string(error.what()), c.message + "\nEn " + c.place + ", línea " +
                                             std::to_string(error.place()->line) + " de " +
                                             error.place()->document);
  }
  // No file of the first snapshot may differ after the failed run.
  EXPECT_EQ(changedSince(before), std::vector<std::string>{});
  for (const auto& name : fileNames()) EXPECT_FALSE(isTemporary(name)) << name;

  // A later run works as if the failed one had not been.
  const ExportReport again = exportDocument(smallSchool(), c.separator);
  EXPECT_EQ(again.records, first.records);
  // Dates are blanked on both sides, since the two successful runs may fall on different days.
  EXPECT_EQ(differences(withoutDates(before), withoutDates(snapshot())),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRunFailure,
    ::testing::Values(
        FailureCase{"RoomCapacity", [](Document& d) { d.aulas[1].capacidad_alumnos = "30.5"; }, '.',
                    "'30.5' no es un valor entero válido para el campo 'MAXALUM'",
                    "aulas/daula n.º 2, atributo capacidad_alumnos"},
        FailureCase{"Weekday", [](Document& d) { d.franjas[1].dia_semana = "lunes"; }, '.',
                    "'lunes' no es un valor entero válido",
                    "franjashorarias/franjahoraria n.º 2, atributo dia_semana"},
        FailureCase{"EmptyPosition", [](Document& d) { d.franjas[0].posicion = ""; }, '.',
                    "'' no es un valor entero válido",
                    "franjashorarias/franjahoraria n.º 1, atributo posicion"},
        FailureCase{"SingleDigitHour", [](Document& d) { d.franjas[0].hora_inicio = "8:00"; }, '.',
                    "'8:' no es un valor entero válido",
                    "franjashorarias/franjahoraria n.º 1, atributo hora_inicio"},
        FailureCase{"ShortTime", [](Document& d) { d.franjas[1].hora_final = "09:5"; }, '.',
                    "'09:5' no es un valor entero válido",
                    "franjashorarias/franjahoraria n.º 2, atributo hora_final"},
        FailureCase{"Hours", [](Document& d) { d.asignaturas[2].nhoras = "dos"; }, '.',
                    "'dos' no es un valor punto flotante válido",
                    "asignaturas/dasignatura n.º 3, atributo nhoras"},
        FailureCase{"EmptyHours", [](Document& d) { d.asignaturas[0].nhoras = " "; }, '.',
                    "'' no es un valor punto flotante válido",
                    "asignaturas/dasignatura n.º 1, atributo nhoras"},
        FailureCase{"PointWhereTheSeparatorIsAComma",
                    [](Document& d) { d.asignaturas[1].nhoras = "1.5"; }, ',',
                    "'1.5' no es un valor punto flotante válido",
                    "asignaturas/dasignatura n.º 2, atributo nhoras"},
        // The hours are read before the subject is looked for.
        FailureCase{"HoursOfAnAssignmentWithoutSubject",
                    [](Document& d) {
                      // A fourth assignment with subject M77, which the small school lacks, and
                      // hours "x". The expected error is about the hours at position 4.
                      d.asignaturas.push_back({"G01", "M77", "P01", "", "x"});
                    },
                    '.', "'x' no es un valor punto flotante válido",
                    "asignaturas/dasignatura n.º 4, atributo nhoras"}),
    [](const auto& p) { return p.param.label; });

TEST_F(ExportRun, TableHeldByAnotherProgramStopsTheRunAndKeepsEveryTable) {
  // Writes the first tables, then snapshots them as the state the blocked run must keep.
  exportDocument(smallSchool());
  const auto before = snapshot();
  Document changed = smallSchool();
  changed.profesores.push_back({"NUEVO", "Nuevo", "", "", "", "P99"});
  {
    const platform::ScopedHoldBudget held(std::chrono::milliseconds(0));  // held throughout
    // PROFT.DBF is locked before the run and stays locked until the end of this block. The run
    // must fail and name that file.
    auto lock = platform::FileLock::tryAcquire(tablesDir() / "PROFT.DBF");
    ASSERT_TRUE(lock);
    try {
      exportDocument(changed);
      FAIL() << "the run should have failed";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("PROFT.DBF"), std::string::npos) << error.what();
    }
    // Checked while the lock is still held, before the scope releases it.
    EXPECT_EQ(changedSince(before), std::vector<std::string>{});
  }
  // With the lock released, the same document exports. PROFT gets the small school's two teachers
  // plus NUEVO, so 3 records.
  exportDocument(changed);
  EXPECT_EQ(open("PROFT").recordCount(), 3u);
}

// Here AULAT.DBF is a directory, which no table can replace: the tables
// replaced before it must be put back, and PROFT, which was not there, removed.
TEST_F(ExportRun, TableThatCannotBeReplacedPutsBackTheOthers) {
  exportDocument(smallSchool());
  // PROFT.DBF is removed, so the tables as they stand have no PROFT at all.
  std::filesystem::remove(tablesDir() / "PROFT.DBF");
  std::filesystem::remove(tablesDir() / "AULAT.DBF");
  std::filesystem::create_directory(tablesDir() / "AULAT.DBF");
  // A file inside keeps AULAT.DBF a non-empty directory.
  writeFile(tablesDir() / "AULAT.DBF" / "dentro", "x");
  const auto before = snapshot();
  Document changed = smallSchool();
  changed.materias.push_back({"NUEVA", "Nueva", "N", "M99"});
  changed.profesores.push_back({"NUEVO", "Nuevo", "", "", "", "P99"});

  // Both PROFT and ASIGNOMT change with this document, so the run has tables to replace before and
  // around AULAT.
  EXPECT_THROW(exportDocument(changed), Error);
  EXPECT_EQ(changedSince(before), std::vector<std::string>{});
  // Rolling back must not leave temporary files behind either.
  for (const auto& name : fileNames()) EXPECT_FALSE(isTemporary(name)) << name;
}

TEST_F(ExportRun, ReplacesOldSpellingsAndRemovesIndexFilesButDiashorast) {
  // Tables and index files under other letter cases, plus a file that is not one of the six
  // tables.
  writeFile(tablesDir() / "asignomt.dbf", "old");
  writeFile(tablesDir() / "Proft.Dbf", "old");
  writeFile(tablesDir() / "ASIGNOMT.MDX", "index");
  writeFile(tablesDir() / "proft.mdx", "index");
  writeFile(tablesDir() / "AULAT.mdx", "index");
  writeFile(tablesDir() / "GRUPOST.MDX", "index");
  writeFile(tablesDir() / "asigt.MDX", "index");
  writeFile(tablesDir() / "Diashorast.mdx", "kept");
  writeFile(tablesDir() / "SOLUC.DBF", "solution");

  exportDocument(smallSchool());

  // fileNames is compared as sorted. The lower-case and mixed-case tables are gone, replaced by
  // upper-case names. Every index file except Diashorast.mdx is removed, and SOLUC.DBF remains.
  EXPECT_EQ(fileNames(),
            (std::vector<std::string>{"ASIGNOMT.DBF", "ASIGT.DBF", "AULAT.DBF", "DIASHORAST.DBF",
                                      "Diashorast.mdx", "GRUPOST.DBF", "PROFT.DBF", "SOLUC.DBF"}));
  EXPECT_EQ(readFile(tablesDir() / "Diashorast.mdx"), "kept");
  EXPECT_EQ(readFile(tablesDir() / "SOLUC.DBF"), "solution");
  // ASIGNOMT holds the small school's three subjects, not the three-byte "old" file.
  EXPECT_EQ(open("ASIGNOMT").recordCount(), 3u);
}

TEST_F(ExportRun, RepeatedRunsWriteTheSameTables) {
  Document d = smallSchool();
  // This subject shares the code MAT with the first one but has another name, so it is kept under
  // a numbered code.
  d.materias.push_back({"MAT", "Matemáticas II", "MAT-B", "M03"});  // numbered: MAT1
  exportDocument(d);
  const auto first = withoutDates(snapshot());
  exportDocument(d);
  EXPECT_EQ(differences(first, withoutDates(snapshot())), std::vector<std::string>{});
  // MAT1 comes third, ahead of TUT, rather than last as it was added.
  EXPECT_EQ(column("ASIGNOMT", "COD"), (std::vector<std::string>{"MAT", "LEN", "MAT1", "TUT"}));
}

TEST_F(ExportRun, ReportsDroppedAndRenamedElements) {
  Document d = smallSchool();
  d.materias.push_back({"MAT", "Matemáticas", "MAT-B", "M03"});  // 4th: same code and name
  d.profesores.push_back({"ANA", "Ana", "", "", "", "P03"});     // 3rd: renamed ANA1
  d.asignaturas.push_back({"G01", "M77", "P01", "", "2"});       // 4th: no such subject

  const ExportReport report = exportDocument(d);

  // Returns the first notice for the given section and 1-based position, or nullptr when there is
  // none.
  auto find = [&report](exchange::Section section, std::size_t position) -> const Notice* {
    for (const auto& n : report.notices)
      if (n.section == section && n.position == position) return &n;
    return nullptr;
  };
  const Notice* subject = find(exchange::kMaterias, 4);
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(subject->identifier, "MAT");
  const Notice* teacher = find(exchange::kProfesores, 3);
  ASSERT_NE(teacher, nullptr);
  EXPECT_EQ(teacher->identifier, "ANA");
  // The rename notice keeps the original identifier and names the new code in its message.
  EXPECT_NE(teacher->message.find("ANA1"), std::string::npos) << teacher->message;
  const Notice* assignment = find(exchange::kAsignaturas, 4);
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(assignment->identifier, "M77");
  // The room without a code takes the start of its name: a rename as well.
  EXPECT_NE(find(exchange::kAulas, 2), nullptr);
  // Counts in kTables order. ASIGNOMT stays at 3 because the duplicate is dropped. PROFT is 2+1
  // because the renamed teacher is kept. ASIGT stays at 3 because the assignment without a subject
  // is dropped.
  EXPECT_EQ(report.records, (std::array<std::size_t, kTableCount>{3, 3, 2, 2, 2, 3}));
}

TEST_F(ExportRun, ExportsTheBundledSample) {
  const ExportReport report =
      exportFile(sourceDir() / "samples" / "centro.xml", /*decimalSeparator=*/',');

  EXPECT_EQ(report.records, (std::array<std::size_t, kTableCount>{15, 6, 6, 4, 30, 15}));
  EXPECT_EQ(
      column("ASIGNOMT", "COD"),
      (std::vector<std::string>{"MAT", "MAT1", "MAT2", "ING", "FYQ", "BIOGEOLOA1", "BIOGEOLOA2",
                                "GEH", "mat", "LCL", "EF", "LECTIVA", "GUARDIA", "TUT", "REU"}));
  EXPECT_EQ(column("ASIGNOMT", "NOMBRE")[0], "Matemáticas");
  EXPECT_EQ(column("PROFT", "ABREV"),
            (std::vector<std::string>{"ana", "ANA1", "Ana2", "JLM", "MCR", ""}));
  EXPECT_EQ(column("PROFT", "NOMBRE")[5], "Íñigo, Etxeberria Zubiri");
  EXPECT_EQ(column("AULAT", "ABREV"),
            (std::vector<std::string>{"Labo", "Labo1", "A1", "a11", "GIM", "Lab"}));
  // The fifth room's MAXALUM is empty text.
  EXPECT_EQ(column("AULAT", "MAXALUM")[4], "");
  EXPECT_EQ(column("GRUPOST", "ABREV"),
            (std::vector<std::string>{"1ESO-A", "1ESO-A1", "2ESO-DIVIF", "1BACH"}));
  EXPECT_EQ(rows("DIASHORAST")[12].at("TEXTODIA"), "Miércoles");
  EXPECT_EQ(rows("DIASHORAST")[12].at("DIHO"), "31");

  const auto asigt = rows("ASIGT");
  ASSERT_EQ(asigt.size(), 15u);
  EXPECT_EQ(asigt[1].at("CASIG"), "LCL");  // an activity
  EXPECT_EQ(asigt[1].at("CTAREA"), "LCL");
  EXPECT_EQ(asigt[3].at("SESIONES"), "111½");
  EXPECT_EQ(asigt[5].at("CGRUP"), "1ESO-A1");
  EXPECT_EQ(asigt[5].at("GRUPO"), "AB");
  EXPECT_EQ(asigt[8].at("SESIONES"), "1½");
  // SESIONES here is fourteen characters: "2" followed by thirteen "1".
  EXPECT_EQ(asigt[9].at("SESIONES"), "2" + std::string(13, '1'));
  EXPECT_EQ(asigt[11].at("CASIG"), "mat");
  EXPECT_EQ(asigt[12].at("CGRUP"), "");  // G09 is no group
  EXPECT_EQ(asigt[12].at("IDGRUP"), "G09");
}

}  // namespace
}  // namespace thp::exporter::testing
