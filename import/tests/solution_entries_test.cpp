// How SOLUC records become dsolucion entries, at every table level, and how the
// result document around them is built and encoded.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "import/import_run.hpp"
#include "import_test_support.hpp"

namespace thp::importer::testing {
namespace {

// Each case pairs one SOLUC record with the dsolucion attributes it must give; an empty expected
// means the import skips the record.
struct EntryCase {
  const char* what;
  RecordSpec record;
  std::optional<Attributes> expected;  // no entry when absent
};

// Returns a copy marked as deleted, so dbfBytes writes it as a deleted DBF record.
RecordSpec deleted(RecordSpec record) {
  record.deleted = true;
  return record;
}

// Codes as the export of kExchangeDocument gives them; see import_test_support.hpp.
std::vector<EntryCase> entryCases() {
  // solucRecord takes DIA, HORA, SESIONES, CODGRUPO, ASIG, TAREA, PROF and AULA in that order.
  // entry takes the looked-up subject, group, teacher, room and activity, then dia, hora, sesiones
  // and the group's course. For example, r("1","1","1","1A","MAT","TUT","JLM","A1") gives M01,
  // Gº1, Pñ01, the room, Tutoría€, 1, 1, 1 and C1. The records are written in the order listed,
  // and entries must come back in that order.
  const auto r = solucRecord;
  const auto e = entry;
  const char* room = "Aula Ñ €";
  return {
      {"every code found", r("1", "1", "1", "1A", "MAT", "TUT", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "Tutoría€", "1", "1", "1", "C1")},
      {"LECT is looked up as LECTIVA, not as the code LECT",
       r("2", "3", "2", "1A", "FIS", "LECT", "JLM", "A1"),
       e("FISQ01", "Gº1", "Pñ01", room, "A01", "2", "3", "2", "C1")},
      {"GUAR becomes GUARDIA, which as no code is kept as text",
       r("3", "6", "1", "1A", "MAT", "GUAR", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "GUARDIA", "3", "6", "1", "C1")},
      {"a deleted record gives no entry",
       deleted(r("5", "5", "1", "1A", "MAT", "TUT", "JLM", "A1")), std::nullopt},
      {"lower-case lect is neither mapped nor found",
       r("4", "2", "1", "1A", "MAT", "lect", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "lect", "4", "2", "1", "C1")},
      {"a task that is a subject code gives that subject's IDASIG",
       r("5", "4", "1", "1A", "FIS", "MAT", "JLM", "A1"),
       e("FISQ01", "Gº1", "Pñ01", room, "M01", "5", "4", "1", "C1")},
      {"a task equal to the first four characters of the subject's IDASIG gives the IDASIG",
       r("1", "5", "1", "1A", "FIS", "FISQ", "JLM", "A1"),
       e("FISQ01", "Gº1", "Pñ01", room, "FISQ01", "1", "5", "1", "C1")},
      {"the four characters are those of the tables, not bytes of UTF-8",
       r("2", "5", "1", "1A", "ANO", "A\xF1o1", "JLM", "A1"),
       e("Año1X", "Gº1", "Pñ01", room, "Año1X", "2", "5", "1", "C1")},
      {"a task that is a longer prefix of the IDASIG is kept as it is",
       r("3", "5", "1", "1A", "FIS", "FISQ0", "JLM", "A1"),
       e("FISQ01", "Gº1", "Pñ01", room, "FISQ0", "3", "5", "1", "C1")},
      {"an unknown task gives its own text", r("4", "5", "1", "1A", "MAT", "XYZ", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "XYZ", "4", "5", "1", "C1")},
      {"markup characters in a value are written so that they read back",
       r("4", "6", "1", "1A", "MAT", "<&\"'>", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "<&\"'>", "4", "6", "1", "C1")},
      {"DIA 0 gives no entry", r("0", "1", "1", "1A", "MAT", "TUT", "JLM", "A1"), std::nullopt},
      {"a blank DIA gives no entry", r("", "1", "1", "1A", "MAT", "TUT", "JLM", "A1"),
       std::nullopt},
      {"HORA 0 gives no entry", r("1", "0", "1", "1A", "MAT", "TUT", "JLM", "A1"), std::nullopt},
      {"an unknown group leaves cgrupo and idcurso empty",
       r("5", "1", "1", "9Z", "MAT", "TUT", "JLM", "A1"),
       e("M01", "", "Pñ01", room, "Tutoría€", "5", "1", "1", "")},
      {"an unknown teacher leaves cprofe empty", r("5", "2", "1", "1A", "MAT", "TUT", "XX", "A1"),
       e("M01", "Gº1", "", room, "Tutoría€", "5", "2", "1", "C1")},
      {"teacher codes are compared with case", r("5", "3", "1", "1A", "MAT", "TUT", "jlm", "A1"),
       e("M01", "Gº1", "", room, "Tutoría€", "5", "3", "1", "C1")},
      {"an unknown room leaves caula empty", r("5", "4", "1", "1A", "MAT", "TUT", "JLM", "B7"),
       e("M01", "Gº1", "Pñ01", "", "Tutoría€", "5", "4", "1", "C1")},
      {"an unknown subject gives no entry", r("1", "2", "1", "1A", "QUI", "TUT", "JLM", "A1"),
       std::nullopt},
      {"subject codes are compared with case", r("1", "3", "1", "1A", "mat", "TUT", "JLM", "A1"),
       std::nullopt},
      {"subject codes are compared whole", r("1", "4", "1", "1A", "MA", "TUT", "JLM", "A1"),
       std::nullopt},
      {"an empty subject does not find the subject with an empty code",
       r("1", "6", "1", "1A", "", "TUT", "JLM", "A1"), std::nullopt},
      {"empty group, teacher and room codes find none of the records with an empty code",
       r("2", "2", "1", "", "MAT", "TUT", "", ""),
       e("M01", "", "", "", "Tutoría€", "2", "2", "1", "")},
      {"an empty task gives an empty activity", r("2", "6", "1", "1A", "MAT", "", "JLM", "A1"),
       e("M01", "Gº1", "Pñ01", room, "", "2", "6", "1", "C1")},
  };
}

// One table layout of SOLUC: a name for the test name, the DBF level to write, and the fields in
// their column order.
struct Level {
  const char* name;
  DbfLevel level;
  std::vector<FieldSpec> fields;
};

// Lets gtest show a parameter by its name in failure messages instead of dumping its bytes.
void PrintTo(const Level& level, std::ostream* out) { *out << level.name; }

// The same SOLUC at each level: other field types and order, other name case,
// fields the import does not read.
const Level kLevels[] = {
    {"DBase3",
     DbfLevel::DBase3,
     {{"DIA", 'N', 1},
      {"HORA", 'N', 2},
      {"SESIONES", 'N', 2},
      {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10},
      {"TAREA", 'C', 10},
      {"PROF", 'C', 10},
      {"AULA", 'C', 10},
      {"SEMANA", 'C', 1}}},
    {"DBase4WithMemo",
     DbfLevel::DBase4Memo,
     {{"asig", 'C', 10},
      {"codgrupo", 'C', 10},
      {"prof", 'C', 10},
      {"aula", 'C', 10},
      {"tarea", 'C', 10},
      {"dia", 'C', 1},
      {"hora", 'C', 2},
      {"sesiones", 'C', 2},
      {"notas", 'M', 10}}},
    {"Level7",
     DbfLevel::Level7,
     {{"SEMANA", 'C', 1},
      {"ORDEN", 'I', 4},
      {"Tarea", 'C', 10},
      {"Aula", 'C', 10},
      {"Prof", 'C', 10},
      {"Asig", 'C', 10},
      {"CodGrupo", 'C', 10},
      {"Sesiones", 'N', 2},
      {"Hora", 'N', 2},
      {"Dia", 'N', 1}}},
    {"Level7WithIntegerFields",
     DbfLevel::Level7,
     {{"DIA", 'I', 4},
      {"HORA", 'I', 4},
      {"SESIONES", 'I', 4},
      {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10},
      {"TAREA", 'C', 10},
      {"PROF", 'C', 10},
      {"AULA", 'C', 10},
      {"ORDEN", 'I', 4}}},
    {"FoxPro",
     DbfLevel::FoxPro,
     {{"dia", 'N', 2},
      {"hora", 'C', 2},
      {"sesiones", 'N', 2},
      {"codgrupo", 'C', 10},
      {"aula", 'C', 10},
      {"prof", 'C', 10},
      {"tarea", 'C', 10},
      {"asig", 'C', 10},
      {"id", 'I', 4},
      {"semana", 'C', 1}}},
};

// A fixture parameterized by the levels in kLevels.
class SolucLevels : public ::testing::TestWithParam<Level> {};

// Every case goes into one table as one record. The entries read back are then matched, in order,
// against the cases that expect one, so a case that should be skipped must leave no entry between
// its neighbours.
TEST_P(SolucLevels, RecordsBecomeTheSameEntriesAtEveryLevel) {
  const ImportSetup setup;
  const std::vector<EntryCase> cases = entryCases();
  std::vector<RecordSpec> records;
  int order = 0;
  for (const EntryCase& c : cases) {
    RecordSpec record = c.record;
    ++order;
    // Values for the fields nobody reads, negative ones too.
    record.values["ORDEN"] = record.values["ID"] = std::to_string(order % 2 ? order : -order);
    // NOTAS is empty except on every third record: order 3 gives "3" and order 4 gives "".
    record.values["NOTAS"] = order % 3 ? "" : std::to_string(order);
    records.push_back(record);
  }
  // The same records are written at the level and with the fields of the current parameter.
  setup.writeSoluc(dbfBytes(GetParam().level, GetParam().fields, records));

  const ImportResult result = setup.run();
  // The entries are read back from the result document with the test support's own parser.
  const std::vector<Attributes> entries = entriesIn(parseIndependently(setup.result));

  // next walks the entries alongside the cases that expect one. ASSERT_LT stops the test before
  // indexing past the end when fewer entries came back than expected.
  std::size_t next = 0;
  for (const EntryCase& c : cases) {
    if (!c.expected) continue;
    SCOPED_TRACE(c.what);
    ASSERT_LT(next, entries.size());
    EXPECT_EQ(entries[next], *c.expected);
    ++next;
  }
  // After the loop, next is the number of expected entries. Equality here shows there are no extra
  // entries, and the report must count exactly as many.
  EXPECT_EQ(entries.size(), next);
  EXPECT_EQ(result.report.entries, next);
}

// Instances are named after Level::name, for example DBase3 or FoxPro.
INSTANTIATE_TEST_SUITE_P(ImportSolucion, SolucLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// DIA, HORA and SESIONES of one record, with the separator of the run.
struct RenderingCase {
  const char* what;
  // Each case gives its own field types, widths and decimals for the three columns under test.
  FieldSpec dia, hora, sesiones;
  // The raw values as stored in the table, before the import renders them.
  std::string diaValue, horaValue, sesionesValue;
  // The decimal separator handed to the run, which decides between "2,5" and "2.5" for numeric
  // fields.
  char separator;
  // The expected dia, hora and sesiones of the single entry.
  std::optional<std::array<std::string, 3>> expected;  // dia, hora, sesiones; no entry if absent
};

// Prints the case by its description in gtest failure messages.
void PrintTo(const RenderingCase& c, std::ostream* out) { *out << c.what; }

const FieldSpec kDiaN{"DIA", 'N', 1};
const FieldSpec kHoraN{"HORA", 'N', 2};
const FieldSpec kSesionesN{"SESIONES", 'N', 2};
// HORA as a numeric field of width 4 with 1 decimal; the cases write values such as "2.5" and
// "0.5" into it.
const FieldSpec kHoraN41{"HORA", 'N', 4, 1};
const FieldSpec kHoraC{"HORA", 'C', 4};
// A text SESIONES six wide, so it can hold values such as "11½" and a blank.
const FieldSpec kSesionesC{"SESIONES", 'C', 6};
using Rendered = std::array<std::string, 3>;

// clang-format off
const RenderingCase kRenderings[] = {
    {"whole numbers without decimals", kDiaN, kHoraN, kSesionesN, "4", "3", "2", ',',
     Rendered{"4", "3", "2"}},
    {"one decimal with the decimal comma", kDiaN, kHoraN41, {"SESIONES", 'N', 4, 1},
     "1", "2.5", "1.5", ',', Rendered{"1", "2,5", "1,5"}},
    {"a whole hour in N(4,1) is written whole", kDiaN, kHoraN41, {"SESIONES", 'N', 4, 1},
     "1", "1.0", "10.0", ',', Rendered{"1", "1", "10"}},
    {"a whole hour in N(2,0)", kDiaN, {"HORA", 'N', 2, 0}, kSesionesN, "1", "10", "2", ',',
     Rendered{"1", "10", "2"}},
    {"a whole hour in F(6,2)", kDiaN, {"HORA", 'F', 6, 2}, kSesionesN, "1", "3.00", "2", ',',
     Rendered{"1", "3", "2"}},
    {"a half hour in F(6,2) in its shortest form", kDiaN, {"HORA", 'F', 6, 2}, kSesionesN, "1",
     "3.50", "2", ',', Rendered{"1", "3,5", "2"}},
    {"an hour as text stays as written", kDiaN, kHoraC, kSesionesN, "1", "1.0", "2", '.',
     Rendered{"1", "1.0", "2"}},
    {"one decimal with the decimal point", kDiaN, kHoraN41, kSesionesN, "1", "2.5", "1", '.',
     Rendered{"1", "2.5", "1"}},
    {"a half hour is not hour 0", kDiaN, kHoraN41, kSesionesN, "1", "0.5", "1", ',',
     Rendered{"1", "0,5", "1"}},
    {"text right-trimmed", kDiaN, kHoraC, kSesionesC, "2", "3", "11\xBD", ',',
     Rendered{"2", "3", "11½"}},
    {"text with a decimal comma stays as written", kDiaN, kHoraC, kSesionesC, "2", "2,5", "1", ',',
     Rendered{"2", "2,5", "1"}},
    {"a blank SESIONES gives an empty sesiones", kDiaN, kHoraN, kSesionesC, "2", "3", "", ',',
     Rendered{"2", "3", ""}},
    {"the day as an integer from text", {"DIA", 'C', 2}, kHoraN, kSesionesN, " 3", "1", "1", ',',
     Rendered{"3", "1", "1"}},
    {"the day as an integer from a number with decimals", {"DIA", 'N', 3, 1}, kHoraN, kSesionesN,
     "2.0", "1", "1", ',', Rendered{"2", "1", "1"}},
    {"hour 0.0 gives no entry", kDiaN, kHoraN41, kSesionesN, "1", "0.0", "1", ',', std::nullopt},
    {"hour 0,0 as text gives no entry", kDiaN, kHoraC, kSesionesN, "1", "0,0", "1", ',',
     std::nullopt},
    {"a day 0 skips the record without reading the hour", kDiaN, kHoraN, kSesionesN, "0", "**",
     "1", ',', std::nullopt},
    {"a blank hour gives no entry", kDiaN, kHoraC, kSesionesN, "1", "", "1", ',', std::nullopt},
};
// clang-format on

class SolucRendering : public ::testing::TestWithParam<RenderingCase> {};

// Each case writes a one-record DBase3 table: its own specs for DIA, HORA and SESIONES, with the
// other five columns as 10-character text.
TEST_P(SolucRendering, DayHourAndSessionsAreWrittenAsTheTableRendersThem) {
  const RenderingCase& c = GetParam();
  const ImportSetup setup;
  RecordSpec record =
      solucRecord(c.diaValue, c.horaValue, c.sesionesValue, "1A", "MAT", "TUT", "JLM", "A1");
  setup.writeSoluc(dbfBytes(DbfLevel::DBase3,
                            {c.dia,
                             c.hora,
                             c.sesiones,
                             {"CODGRUPO", 'C', 10},
                             {"ASIG", 'C', 10},
                             {"TAREA", 'C', 10},
                             {"PROF", 'C', 10},
                             {"AULA", 'C', 10}},
                            {record}));
  // The run uses the case's separator.
  setup.run(c.separator);

  const std::vector<Attributes> entries = entriesIn(parseIndependently(setup.result));
  // A skipped record must leave the section with no entries at all.
  if (!c.expected) {
    EXPECT_TRUE(entries.empty());
    return;
  }
  const auto& [dia, hora, sesiones] = *c.expected;
  EXPECT_EQ(entries, std::vector<Attributes>{entry("M01", "Gº1", "Pñ01", "Aula Ñ €", "Tutoría€",
                                                   dia, hora, sesiones, "C1")});
}

// Builds a gtest parameter name from a description, since those names may only hold letters,
// digits and underscores. Each run of other characters starts a new word whose first letter is
// raised, so "a half hour is not hour 0" becomes "AHalfHourIsNotHour0".
std::string testNameOf(std::string_view what) {
  std::string name;
  bool upper = true;
  for (const char c : what) {
    // ASCII ranges only, so the result does not depend on the locale or on char being signed; any
    // byte above 127 is dropped as a separator.
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      upper = true;
      continue;
    }
    // Only the first character of each word is raised; the rest keep their case.
    name += upper ? text::upperCp1252(c) : c;
    upper = false;
  }
  return name;
}

// The instance names come from testNameOf applied to each case's description.
INSTANTIATE_TEST_SUITE_P(ImportSolucion, SolucRendering, ::testing::ValuesIn(kRenderings),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.what); });

// One LECT record is imported. The test checks the report, the whole node list of the result, and
// that nothing else changed: the exchange document, every file in HTEMP, and a folder that holds
// only the two documents.
TEST(ImportResultDocument, HoldsTheNewRootWithTheEntriesAndWhatLayOutsideTheOldRoot) {
  const ImportSetup setup;
  setup.writeSoluc(standardSoluc({solucRecord("3", "2", "1", "1A", "MAT", "LECT", "JLM", "A1")}));
  // A snapshot of every HTEMP file, by name and bytes, taken before the run and compared after it.
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& file : std::filesystem::directory_iterator(setup.htemp))
    before.emplace_back(file.path().filename().string(), readFile(file.path()));
  const std::string exchangeDocument = readFile(setup.document);

  const ImportResult result = setup.run();

  EXPECT_EQ(result.outcome, RunOutcome::Finished);
  EXPECT_EQ(result.report.resultDocument, setup.result);
  EXPECT_EQ(result.report.entries, 1u);
  // Nodes are given as kind, depth, name, attributes and text, with 'C' a comment, 'P' a
  // processing instruction and 'E' an element. The two comments and the pladuna instruction lie
  // outside the centro root. centro holds only solucion_horario with its one entry, and its
  // fecha_exportacion is kTimestamp.
  const std::vector<ParsedNode> expected = {
      {'C', 0, "", {}, " Exportación de prueba "},
      {'P', 0, "pladuna", {}, "origen=\"prueba\""},
      {'E',
       0,
       "centro",
       {{"codigo_interno", "28000001"},
        {"nombre", "IES Peñalara €"},
        {"curso", "2026-2027"},
        {"fecha_exportacion", kTimestamp},
        {"version", "3.2"}},
       {}},
      {'E', 1, "solucion_horario", {}, {}},
      {'E',
       2,
       "dsolucion",
       entry("M01", "Gº1", "Pñ01", "Aula Ñ €", "A01", "3", "2", "1", "C1"),
       {}},
      {'C', 0, "", {}, " fin "},
  };
  EXPECT_EQ(parseIndependently(setup.result), expected);

  EXPECT_EQ(readFile(setup.document), exchangeDocument);
  for (const auto& [name, bytes] : before)
    EXPECT_EQ(readFile(setup.htemp / name), bytes) << name << " changed";
  // The result document is the only new file in the folder.
  EXPECT_EQ(entriesOf(setup.folder),
            (std::vector<std::string>{"ResultadoHorvalcentro.xml", "centro.xml"}));
}

// Five nodes are expected: the leading comment, the instruction, centro, an empty
// solucion_horario, and the trailing comment. So no dsolucion may come between the section and the
// comment.
TEST(ImportResultDocument, AnEmptySolucGivesAnEmptySection) {
  const ImportSetup setup;
  setup.writeSoluc(standardSoluc({}));
  setup.run();
  const std::vector<ParsedNode> nodes = parseIndependently(setup.result);
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[2].name, "centro");
  EXPECT_EQ(nodes[3].name, "solucion_horario");
  EXPECT_EQ(nodes[4].kind, 'C');
}

// One encoding an exchange document may declare, with the bytes the result must use for € and ½.
struct EncodingCase {
  const char* name;
  const char* encoding;  // of the exchange document
  const char* euro;      // how the result must hold € and ½
  const char* half;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.encoding; }

// In UTF-8, € and ½ are multi-byte sequences. ISO-8859-1 has no €, so the character reference
// &#8364; stands for it there. windows-1252 holds € as the byte 0x80, and both single-byte sets
// hold ½ as 0xBD.
const EncodingCase kEncodings[] = {
    {"Utf8", "UTF-8", "\xE2\x82\xAC", "\xC2\xBD"},
    {"Latin1", "ISO-8859-1", "&#8364;", "\xBD"},
    {"Windows1252", "windows-1252", "\x80", "\xBD"},
};

class ResultEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Values with accents, ½ and € from the tables, and the header, read back
// exactly; ISO-8859-1 lacks €, which then becomes a character reference.
TEST_P(ResultEncoding, TheResultIsWrittenInTheExchangeDocumentsEncoding) {
  const EncodingCase& c = GetParam();
  // The exchange document is written in the case's encoding.
  const ImportSetup setup(c.encoding);
  std::vector<FieldSpec> fields = standardSolucFields();
  // SESIONES becomes text four wide so that it can hold "1½", which is the byte '1' followed by
  // 0xBD.
  for (FieldSpec& field : fields)
    if (field.name == "SESIONES") field = {"SESIONES", 'C', 4};
  setup.writeSoluc(dbfBytes(DbfLevel::Level7, fields,
                            {solucRecord("1", "2", "1\xBD", "1A", "TUT", "\x80X", "JLM", "A1")}));
  setup.run();

  const std::string bytes = readFile(setup.result);
  const std::string declaration =
      std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>";
  // The declaration opens the file and names the encoding exactly as the exchange document spells
  // it.
  EXPECT_EQ(bytes.substr(0, declaration.size()), declaration);
  EXPECT_NE(bytes.find(std::string("cactiv=\"") + c.euro + "X\""), std::string::npos);
  EXPECT_NE(bytes.find(std::string("sesiones=\"1") + c.half + "\""), std::string::npos);
  // 0xC2 and 0xE2 are the first bytes of ½ and € in UTF-8, so finding either in a single-byte
  // document would show text written as UTF-8.
  if (std::string_view(c.encoding) != "UTF-8") {
    EXPECT_EQ(bytes.find('\xC2'), std::string::npos) << "UTF-8 in a single-byte document";
    EXPECT_EQ(bytes.find('\xE2'), std::string::npos) << "UTF-8 in a single-byte document";
  }

  const std::vector<ParsedNode> nodes = parseIndependently(setup.result);
  ASSERT_GE(nodes.size(), 3u);
  // Attribute 1 of centro is nombre. Its € must survive in every encoding, even as a character
  // reference in ISO-8859-1.
  EXPECT_EQ(nodes[2].attributes.at(1).second, "IES Peñalara €");
  EXPECT_EQ(entriesIn(nodes), std::vector<Attributes>{entry("Tutoría€", "Gº1", "Pñ01", "Aula Ñ €",
                                                            "€X", "1", "2", "1½", "C1")});
}

// Instances are named after EncodingCase::name, as gtest only allows letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(ImportSolucion, ResultEncoding, ::testing::ValuesIn(kEncodings),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace thp::importer::testing
