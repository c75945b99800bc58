// transhorval show, as a person, a spreadsheet and a script use it: any table
// the tool reads, at any level, its text in UTF-8; the CSV read back by a CSV
// reader and the JSON by a JSON parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "formats/dbf/table.hpp"
#include "tests/support/dbf_builder.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using thp::testsupport::DbfLevel;
using thp::testsupport::FieldSpec;
using thp::testsupport::RecordSpec;
using thp::testsupport::writeFile;
using Rows = std::vector<std::vector<std::string>>;

// The only parts of a run that these tests check: the exit status and the two output streams.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

Outcome tool(const std::vector<std::string>& arguments) {
  thp::testsupport::ProcessOptions options;
  // The tool is cleared of any inherited working directory and pinned to a UTF-8 locale, so its
  // printed text does not depend on the test environment.
  options.environment["TRANSHORVAL_HTEMP"] = std::nullopt;
  options.environment["LC_ALL"] = "C.UTF-8";
  options.environment["THP_NO_LOG"] = "1";  // the export and import here are no subject
  // runProcess returns only after the tool has ended, so each call is one complete run.
  const auto outcome = thp::testsupport::runProcess(THP_TOOL, arguments, options);
  return {outcome.exitCode, outcome.out, outcome.err};
}

// A reader of RFC 4180 CSV, as a spreadsheet reads it: quoted cells may hold
// commas, quotes doubled and line ends; rows end at CRLF. A leading UTF-8
// byte-order mark is no part of the first cell.
Rows readCsv(std::string_view text) {
  // The byte-order mark, when present, is dropped before parsing so that it does not become part
  // of the first cell.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  Rows rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one literal quote, and i skips the second one.
      // Example: "a""b" becomes a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else {
      cell += c;
    }
  }
  // After the last character the text must be neither inside quotes nor part-way through a row, or
  // these expectations fail.
  EXPECT_FALSE(quoted) << "a quote left open";
  EXPECT_TRUE(row.empty() && cell.empty()) << "the last row has no line end";
  return rows;
}

class ShowTest : public ::testing::Test {
 protected:
  // Writes into the scratch directory and returns the full path, so each test can replace a table
  // of the same name.
  fs::path table(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    return dir_ / name;
  }

  // The three forms of one table: the text exits 0, and the CSV and the JSON
  // parse.
  void show(const fs::path& file, std::string& text, Rows& csv, nlohmann::json& json) {
    // Three runs of the tool on the same file: plain text, then CSV, then JSON, each one required
    // to exit with 0.
    Outcome outcome = tool({"show", file.string()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    text = outcome.out;
    outcome = tool({"show", file.string(), "--csv"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The CSV must begin with the UTF-8 byte-order mark that readCsv then removes.
    EXPECT_EQ(outcome.out.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 for a spreadsheet";
    csv = readCsv(outcome.out);
    // Here --json comes before the command, while the damaged-table test puts it after the file;
    // both positions are exercised.
    outcome = tool({"--json", "show", file.string()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    json = nlohmann::json::parse(outcome.out);
  }

  thp::testsupport::ScratchDir scratch_{"thp-show"};
  // Refers to scratch_'s path, so scratch_ must stay declared before dir_ to be built first.
  const fs::path& dir_ = scratch_.path();
};

// HORA is numeric, 4 wide with one decimal; SESION is an integer field.
const std::vector<FieldSpec> kSolucFields = {{"DIA", 'N', 1},       {"HORA", 'N', 4, 1},
                                             {"CODGRUPO", 'C', 10}, {"ASIG", 'C', 10},
                                             {"PROF", 'C', 12},     {"SESION", 'I', 4}};

// SOLUC as Horvalen, or another program, writes it: Windows-1252 text, one
// deleted record, codes a spreadsheet would take for a formula or split.
const std::vector<RecordSpec> kSolucRecords = {
    {{{"DIA", "1"},
      {"HORA", "1.0"},
      {"CODGRUPO",
       "1\xBA"
       "ESO-A"},
      {"ASIG", "MAT"},
      {"PROF",
       "Pe\xF1"
       "a"},
      {"SESION", "7"}}},
    {{{"DIA", "2"}, {"HORA", "2.0"}, {"ASIG", "BORRADA"}}, true},
    {{{"DIA", "3"},
      {"HORA", "2.5"},
      {"CODGRUPO", "=1+2"},
      {"ASIG", "-LEN"},
      {"PROF", "a,\"b\""},
      {"SESION", "-3"}}},
    {{{"DIA", "4"}, {"ASIG", "@SUMA"}, {"PROF", "+34"}}},
};

TEST_F(ShowTest, SolucAtEveryLevelTheToolReads) {
  const struct {
    DbfLevel level;
    const char* name;
  } levels[] = {{DbfLevel::DBase3, "dBase III+"},
                {DbfLevel::DBase4Memo, "dBase IV"},
                {DbfLevel::Level7, "dBase nivel 7"},
                {DbfLevel::FoxPro, "FoxPro"}};
  // The same fields and records are written at each level, and the same results are expected from
  // every one.
  for (const auto& level : levels) {
    SCOPED_TRACE(level.name);
    const fs::path file =
        table("SOLUC.DBF", thp::testsupport::dbfBytes(level.level, kSolucFields, kSolucRecords));
    std::string text;
    Rows csv;
    nlohmann::json json;
    show(file, text, csv, json);

    // Each of these texts must appear somewhere in the plain output, with the Windows-1252 bytes
    // already shown as UTF-8.
    for (const std::string& said :
         {"Nivel: " + std::string(level.name), std::string("Página de códigos: 1252"),
          std::string("Registros vivos: 3\n"), std::string("Registros borrados: 1\n"),
          std::string("  HORA      N (numérico)        4          1\n"),
          std::string("  SESION    I (entero)          4          0\n"), std::string("Peña"),
          std::string("(* registro borrado)")})
      EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
    // The deleted record is marked; the columns line up.
    const auto line = [&](const std::string& start) {
      // A line is found only after a newline, so the first line of the output can never be
      // matched; a missing line gives an empty string.
      const std::size_t at = text.find("\n" + start);
      return at == std::string::npos ? std::string()
                                     : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // Record 2 is the deleted one: it is listed in the plain text with a '*' after its number.
    EXPECT_EQ(line("  2*").rfind("  2* 2   2.0", 0), 0u) << text;
    EXPECT_NE(line("  2*").find("BORRADA"), std::string::npos) << text;
    // Gives the value's column in characters, not bytes. UTF-8 continuation bytes (10xxxxxx) are
    // subtracted, so a row with "1ºESO-A" before the value counts the two bytes of º as one.
    const auto column = [](const std::string& row, const std::string& value) {
      const std::string before = row.substr(0, row.find(value));
      return before.size() -
             static_cast<std::size_t>(std::count_if(before.begin(), before.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
             }));
    };
    // The header line starts with "N.º". PROF must start in the same column there as in rows 3 and
    // 1.
    EXPECT_EQ(column(line("N.º"), "PROF"), column(line("  3 "), "a,\"b\"")) << text;
    EXPECT_EQ(column(line("N.º"), "PROF"), column(line("  1 "), "Peña")) << text;
    // An integer field without a value: empty where the level tells it apart.
    const std::string noInteger = level.level == DbfLevel::Level7 ? "" : "0";

    // The spreadsheet: live records only, formulas shown as text, numbers kept.
    EXPECT_EQ(csv, (Rows{{"DIA", "HORA", "CODGRUPO", "ASIG", "PROF", "SESION"},
                         {"1", "1.0", "1ºESO-A", "MAT", "Peña", "7"},
                         {"3", "2.5", "'=1+2", "'-LEN", "a,\"b\"", "-3"},
                         {"4", "", "", "'@SUMA", "'+34", noInteger}}));

    EXPECT_EQ(json["resultado"], "finalizado");
    EXPECT_EQ(json["nivel"], level.name);
    EXPECT_EQ(json["pagina_de_codigos"], 1252);
    EXPECT_EQ(json["registros_vivos"], 3);
    EXPECT_EQ(json["registros_borrados"], 1);
    EXPECT_EQ(json["campos"][1],
              (nlohmann::json{{"nombre", "HORA"}, {"tipo", "N"}, {"ancho", 4}, {"decimales", 1}}));
    // Unlike the CSV, the JSON lists all four records, including the deleted one.
    ASSERT_EQ(json["registros"].size(), 4u);
    EXPECT_EQ(json["registros"][1]["borrado"], true);
    // numero counts from 1 in file order, with deleted records included.
    EXPECT_EQ(json["registros"][1]["numero"], 2);
    // The JSON keeps the values exactly as stored, without the apostrophe that the CSV adds.
    EXPECT_EQ(json["registros"][2]["valores"],
              (nlohmann::json{"3", "2.5", "=1+2", "-LEN", "a,\"b\"", "-3"}));
  }
}

// A table from DOS: its language driver names code page 850, whose ñ is 0xA4.
TEST_F(ShowTest, TextComesFromTheTablesCodePage) {
  std::string bytes = thp::testsupport::dbfBytes(DbfLevel::DBase3, {{"NOMBRE", 'C', 10}},
                                                 {{{{"NOMBRE",
                                                     "Pe\xA4"
                                                     "a"}}}});
  // Offset 29 of a dBase header is the language driver byte; 0x02 here makes the tool read the
  // table as code page 850.
  bytes[29] = '\x02';
  const fs::path file = table("DOS.DBF", bytes);
  std::string text;
  Rows csv;
  nlohmann::json json;
  show(file, text, csv, json);
  EXPECT_NE(text.find("Página de códigos: 850 (byte de idioma 0x02)"), std::string::npos) << text;
  EXPECT_EQ(csv, (Rows{{"NOMBRE"}, {"Peña"}}));
  EXPECT_EQ(json["registros"][0]["valores"][0], "Peña");
}

// Type letters the tool has no name for (level 7's autoincrement and
// timestamp) show as the file gives them, their bytes as text.
TEST_F(ShowTest, LettersOfOtherTypesShowAsTheyAre) {
  // CONTADOR is given "12" and MARCA no value, so the CSV expects "12" and an empty cell, their
  // bytes shown as text.
  const fs::path file =
      table("OTROS.DBF",
            thp::testsupport::dbfBytes(
                DbfLevel::Level7, {{"NOMBRE", 'C', 6}, {"CONTADOR", '+', 4}, {"MARCA", '@', 8}},
                {{{{"NOMBRE", "Ana"}, {"CONTADOR", "12"}}}}));
  std::string text;
  Rows csv;
  nlohmann::json json;
  show(file, text, csv, json);
  for (const char* said : {"  CONTADOR  + (otro)            4          0\n",
                           "  MARCA     @ (otro)            8          0\n"})
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  EXPECT_EQ(csv, (Rows{{"NOMBRE", "CONTADOR", "MARCA"}, {"Ana", "12", ""}}));
  EXPECT_EQ(json["campos"][1]["tipo"], "+");
  EXPECT_EQ(json["campos"][2]["tipo"], "@");
}

// The six tables as an export writes them, each value as the table layer
// reads it.
TEST_F(ShowTest, TheSixTablesOfAnExport) {
  // The names include a leading '=', a comma, a 'º' and quotes, and one room has an empty code and
  // capacity, to test the quoting and formula handling.
  writeFile(dir_ / "centro.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo_interno="1" nombre="IES" curso="2026" version="1">
  <materias>
    <dmateria codigo="MAT" nombre="=Matemáticas, 1º" codigo_actividad="X" idmateria="M1"/>
    <dmateria codigo="LEN" nombre="Lengua &quot;A&quot;" codigo_actividad="LEN" idmateria="M2"/>
  </materias>
  <profesores>
    <profesor codigo="ana" nombre="Ana" apellido1="Peña" apellido2="" documento="1A" idprofesor="P1"/>
    <profesor codigo="luis" nombre="Luis" apellido1="Gil" apellido2="" documento="2B" idprofesor="P2"/>
  </profesores>
  <aulas>
    <daula codigo="A1" nombre="Aula 1" capacidad_alumnos="30" idaula="R1"/>
    <daula codigo="" nombre="Laboratorio" capacidad_alumnos="" idaula="R2"/>
  </aulas>
  <grupos>
    <dgrupo codigo="1A" nombre="1º A" codigo_nivel="ESO" curso="1" cgrupo="A" idgrupo="G1" idcurso="C1"/>
    <dgrupo codigo="1B" nombre="1º B" codigo_nivel="ESO" curso="1" cgrupo="B" idgrupo="G2" idcurso="C1"/>
  </grupos>
  <franjashorarias>
    <franjahoraria dia_semana="3" posicion="1" hora_inicio="08:00" hora_final="08:55"/>
    <franjahoraria dia_semana="3" posicion="2" hora_inicio="08:55" hora_final="09:50"/>
  </franjashorarias>
  <asignaturas>
    <dasignatura cgrupo="G1" casig="M1" cprofe="P1" conexion="" nhoras="2"/>
    <dasignatura cgrupo="G2" casig="M2" cprofe="P2" conexion="" nhoras="3"/>
  </asignaturas>
</centro>
)");
  // The export writes its tables into a directory that must already exist.
  fs::create_directories(dir_ / "HTEMP");
  ASSERT_EQ(
      tool({"export", (dir_ / "centro.xml").string(), "--dir", (dir_ / "HTEMP").string()}).exitCode,
      0);
  for (const char* name : {"ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "DIASHORAST", "ASIGT"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir_ / "HTEMP" / (std::string(name) + ".DBF");
    std::string text;
    Rows csv;
    nlohmann::json json;
    show(file, text, csv, json);
    // Every exported table is expected to be at level 7, with the DBWINUS0 driver (code page 1252)
    // and two live records.
    EXPECT_NE(text.find("Nivel: dBase nivel 7 (versión 0x04)\nPágina de códigos: 1252 "
                        "(controlador de idioma DBWINUS0, byte 0x57)\nRegistros vivos: 2\n"
                        "Registros borrados: 0\n"),
              std::string::npos)
        << text;

    // The expected values come from the table layer reading the same file, so the CSV and JSON are
    // compared with its own reading of each field.
    const auto table = thp::dbf::Table::open(file, thp::dbf::Access::Shared);
    std::vector<std::string> names;
    for (const auto& field : table.fields()) names.push_back(field.name);
    ASSERT_EQ(csv.size(), table.recordCount() + 1);
    EXPECT_EQ(csv[0], names);
    ASSERT_EQ(json["registros"].size(), table.recordCount());
    for (std::size_t r = 0; r < table.recordCount(); ++r)
      for (std::size_t f = 0; f < names.size(); ++f) {
        // The '.' argument is the decimal separator for numbers, and the text is turned from
        // Windows-1252 into UTF-8 before comparing.
        const std::string value = thp::text::fromCp1252(table.text(r, f, '.'));
        EXPECT_EQ(json["registros"][r]["valores"][f], value) << names[f];
        // Only a leading '=' gets the apostrophe in this data, as in "=Matemáticas, 1º".
        const bool formula = !value.empty() && value[0] == '=';
        EXPECT_EQ(csv[r + 1][f], formula ? "'" + value : value) << names[f];
      }
  }
}

// A damaged table is refused as a run refuses it; nothing is printed of it.
TEST_F(ShowTest, ADamagedTableGetsTheRunsError) {
  std::string bytes = thp::testsupport::dbfBytes(DbfLevel::Level7, kSolucFields, kSolucRecords);
  // Cut to 100 bytes, the file can no longer hold the header that its own first bytes describe.
  bytes.resize(100);  // the header no longer fits
  const fs::path file = table("SOLUC.DBF", bytes);
  const Outcome outcome = tool({"show", file.string()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("La tabla " + file.string() + " está dañada: ", 0), 0u)
      << outcome.err;

  // The import meets the same table with the same words.
  writeFile(dir_ / "centro.xml", "<centro><materias/></centro>");
  // dir_ still holds the damaged SOLUC.DBF, so the import meets it and must give the same error
  // text on stderr.
  const Outcome import = tool({"import", (dir_ / "centro.xml").string(), "--dir", dir_.string()});
  EXPECT_EQ(import.exitCode, 1);
  EXPECT_EQ(import.err, outcome.err);

  // The JSON error text is stderr without its final newline.
  const auto json = nlohmann::json::parse(tool({"show", file.string(), "--json"}).out);
  EXPECT_EQ(json["orden"], "show");
  EXPECT_EQ(json["resultado"], "error");
  EXPECT_EQ(json["error"]["texto"], outcome.err.substr(0, outcome.err.size() - 1));

  EXPECT_EQ(tool({"show", (dir_ / "NADA.DBF").string()}).err,
            "No existe la tabla " + (dir_ / "NADA.DBF").string() + "\n");
  // Exit code 64 is expected both for asking for CSV and JSON together and for show without a
  // table.
  EXPECT_EQ(tool({"show", file.string(), "--csv", "--json"}).exitCode, 64);
  EXPECT_EQ(tool({"show"}).exitCode, 64);
}

}  // namespace
