// The command-line tool as a user runs it: arguments, messages, exit codes,
// and what it leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/dbf/table.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The exit code and the captured standard output and error of one run of the tool.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

using thp::testsupport::readFile;

// Each test gets a scratch directory containing an empty HTEMP; `tables` reads every file in it so
// that a test can assert that a run changed nothing, byte for byte.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "HTEMP"); }

  // The tool with these arguments, its working directory not configured
  // by the environment.
  Outcome run(const std::vector<std::string>& arguments, const std::string& locale = "C.UTF-8") {
    thp::testsupport::ProcessOptions options;
    options.environment = environment_;
    // Unsetting the override means the directory comes only from --dir or the default. A fixed
    // LC_ALL keeps the messages from depending on the machine's own locale.
    options.environment["TRANSHORVAL_HTEMP"] = std::nullopt;
    options.environment["LC_ALL"] = locale;
    const auto outcome = thp::testsupport::runProcess(THP_TOOL, arguments, options);
    return {outcome.exitCode, outcome.out, outcome.err};
  }

  fs::path write(const std::string& name, const std::string& content) {
    // Binary mode writes the bytes as given, with no newline translation on Windows.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }

  // Maps each file name to its content; comparing two maps compares both the set of tables and
  // their bytes.
  std::map<std::string, std::string> tables() {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_ / "HTEMP"))
      found[entry.path().filename().string()] = readFile(entry.path());
    return found;
  }

  std::string htemp() { return (dir_ / "HTEMP").string(); }

  thp::testsupport::ScratchDir scratch_{"thp-cli"};
  const fs::path& dir_ = scratch_.path();
  // The run log goes to the test's own folder, on every platform.
  const fs::path state_ = dir_ / "estado";
  const fs::path log_ = state_ / "TransHorvalPladuna" / "registro.log";
  std::map<std::string, std::optional<std::string>> environment_ = {
      {"XDG_STATE_HOME", state_.string()}, {"LOCALAPPDATA", state_.string()}, {"THP_NO_LOG", {}}};
};

// Two subjects share the code MAT, and the second assignment names a subject (M9) that is not
// listed; the export and JSON tests below expect exactly the notices these produce.
const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo_interno="1" nombre="IES" curso="2026" version="1">
  <materias>
    <dmateria codigo="MAT" nombre="Matemáticas" codigo_actividad="X" idmateria="M1"/>
    <dmateria codigo="MAT" nombre="Matemáticas II" codigo_actividad="X" idmateria="M2"/>
  </materias>
  <asignaturas>
    <dasignatura cgrupo="G" casig="M1" cprofe="P" conexion="" nhoras="3"/>
    <dasignatura cgrupo="G" casig="M9" cprofe="P" conexion="" nhoras="2"/>
  </asignaturas>
</centro>
)";

TEST_F(CliTest, HelpVersionAndUsageErrors) {
  EXPECT_EQ(run({"--help"}).exitCode, 0);
  EXPECT_NE(run({"--help"}).out.find("transhorval export"), std::string::npos);
  EXPECT_EQ(run({"--version"}).exitCode, 0);
  EXPECT_EQ(run({"--version"}).out.rfind("transhorval ", 0), 0u);

  // Each case is a usage error: missing or extra words, an unknown command or option, an option
  // that does not fit its command, an empty --dir, or an option placed before the command that the
  // tool does not know.
  const std::vector<std::string> usage[] = {{},
                                            {"exportar", "x.xml"},
                                            {"export"},
                                            {"export", "a.xml", "b.xml"},
                                            {"export", "a.xml", "--dir"},
                                            {"export", "a.xml", "--bogus"},
                                            {"check", "a.xml", "--dir", "d"},
                                            {"export", "a.xml", "--dir", ""},
                                            {"show", "T.DBF", "--dir", "d"},
                                            {"export", "a.xml", "--csv"},
                                            {"--bogus", "export", "a.xml"},
                                            {"--version", "extra"}};
  for (const auto& arguments : usage) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, 64) << ::testing::PrintToString(arguments);
    EXPECT_NE(outcome.err.find("Uso:"), std::string::npos) << ::testing::PrintToString(arguments);
  }
  // This message starts standard error, before the usage text.
  EXPECT_EQ(run({"export", "a.xml", "--dir", ""})
                .err.rfind("transhorval: El directorio tras --dir está vacío.\n", 0),
            0u);
  // The help says where the run log is.
  EXPECT_NE(run({"--help"}).out.find(log_.string()), std::string::npos);
}

// ASIGNOMT counts both subjects; ASIGT counts only the M1 assignment, since M9 is reported instead
// of written. Six table files end up in HTEMP.
TEST_F(CliTest, ExportWritesTheTablesAndReports) {
  const fs::path document = write("centro.xml", kDocument);
  const Outcome outcome = run({"export", document.string(), "--dir", htemp()});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("Proceso finalizado\n", 0), 0u);
  EXPECT_NE(outcome.out.find("ASIGNOMT: 2"), std::string::npos);
  EXPECT_NE(outcome.out.find("ASIGT: 1"), std::string::npos);
  EXPECT_NE(outcome.out.find("materias/dmateria n.º 2 'MAT': escrita con el código 'MAT1'"),
            std::string::npos);
  EXPECT_NE(outcome.out.find("asignaturas/dasignatura n.º 2 'M9'"), std::string::npos);
  EXPECT_EQ(tables().size(), 6u);
}

TEST_F(CliTest, CheckReportsTheSameAndWritesNothing) {
  const fs::path document = write("centro.xml", kDocument);
  // Run while HTEMP is still empty, so any table it wrote would show up below; its report must
  // then match the export's exactly.
  const Outcome check = run({"check", document.string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_TRUE(tables().empty());
  const Outcome done = run({"export", document.string(), "--dir", htemp()});
  EXPECT_EQ(check.out, done.out);
}

TEST_F(CliTest, MissingInputsExitWithTwo) {
  // A missing document exits with 2, writes a one-line message on standard error, and leaves
  // nothing on disk.
  Outcome outcome = run({"export", (dir_ / "none.xml").string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err, "No existe archivo\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(tables().empty());

  const fs::path document = write("centro.xml", kDocument);
  // HTEMP has no SOLUC.DBF, so import also lacks an input, exits with 2 and writes no result
  // document.
  outcome = run({"import", document.string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err, "No existe archivo XML o Solución.\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(dir_ / "ResultadoHorvalcentro.xml"));
}

TEST_F(CliTest, ErrorsExitWithOneAndChangeNothing) {
  const fs::path good = write("centro.xml", kDocument);
  ASSERT_EQ(run({"export", good.string(), "--dir", htemp()}).exitCode, 0);
  const auto before = tables();

  const fs::path broken = write("roto.xml", "<centro><materias>\n<dmateria codigo='a'>\n</centro>");
  Outcome outcome = run({"export", broken.string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("roto.xml"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("línea 3"), std::string::npos) << outcome.err;
  EXPECT_EQ(tables(), before);

  // A --dir that does not exist is an error (exit 1), and the tool does not create it.
  outcome = run({"export", good.string(), "--dir", (dir_ / "nowhere").string()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("No existe el directorio de trabajo"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// Documents that are not exchange documents: an export would re-create every
// table empty, an import would write an empty result. Each is refused with its
// reason, through export, check and import, and nothing on disk changes.
TEST_F(CliTest, WhatIsNotAnExchangeDocumentChangesNothing) {
  const fs::path good = write("centro.xml", kDocument);
  ASSERT_EQ(run({"export", good.string(), "--dir", htemp()}).exitCode, 0);
  // The export and the import give real tables and a real result document; the last case feeds
  // that result back in.
  fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", dir_ / "HTEMP" / "SOLUC.DBF");
  ASSERT_EQ(run({"import", good.string(), "--dir", htemp()}).exitCode, 0);
  const fs::path result = dir_ / "ResultadoHorvalcentro.xml";
  const auto tablesBefore = tables();

  const struct {
    const char* file;
    std::string content;
    const char* reason;
    bool importRefuses;
  } cases[] = {
      {"horario.xml", "<?xml version='1.0'?><horario><materias/></horario>",
       "su elemento raíz es <horario>, no <centro>", true},
      {"ns.xml", "<centro xmlns='urn:otro'><materias><dmateria/><dmateria/></materias></centro>",
       "su elemento raíz <centro> pertenece a un espacio de nombres", true},
      {"prefijo.xml", "<p:centro xmlns:p='urn:otro'/>", "su elemento raíz es <p:centro>", true},
      {"vacio.xml", "<centro nombre='IES'><alumnos><alumno/></alumnos></centro>",
       "no tiene ninguna de las secciones", false},
      {"ResultadoHorvalcentro.xml", readFile(result), "es un documento de resultado", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path document =
        c.file == std::string("ResultadoHorvalcentro.xml") ? result : write(c.file, c.content);
    // The result an import would write sits beside its document under this name. A placeholder
    // there shows that a refused import leaves it alone.
    const fs::path earlier = document.parent_path() / ("ResultadoHorval" + std::string(c.file));
    write(earlier.filename().string(), "<anterior/>");
    const std::string earlierBytes = readFile(earlier);
    for (const char* command : {"export", "check", "import"}) {
      SCOPED_TRACE(command);
      const bool import = std::string(command) == "import";
      // The empty-sections and result-document cases are only checked through export and check.
      if (import && !c.importRefuses) continue;
      std::vector<std::string> arguments = {command, document.string()};
      // check takes no --dir; the usage test shows it refuses one.
      if (std::string(command) != "check") arguments.insert(arguments.end(), {"--dir", htemp()});
      const Outcome outcome = run(arguments);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_NE(outcome.err.find(document.string()), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
      EXPECT_EQ(tables(), tablesBefore);
      EXPECT_EQ(readFile(earlier), earlierBytes);
    }
  }
}

// With --json standard output carries exactly one JSON document, whatever the
// outcome; standard error stays empty.
TEST_F(CliTest, JsonReportsEveryOutcome) {
  const fs::path good = write("centro.xml", kDocument);
  const fs::path other = write("otro.xml", "<horario/>");
  // Adds --json, checks the exit code and the empty standard error, and parses standard output as
  // one JSON document.
  const auto json = [&](std::vector<std::string> arguments, int exitCode) {
    arguments.push_back("--json");
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, exitCode) << arguments[0];
    EXPECT_EQ(outcome.err, "") << arguments[0];
    return nlohmann::json::parse(outcome.out);  // throws unless it is one JSON document
  };

  auto report = json({"export", good.string(), "--dir", htemp()}, 0);
  EXPECT_EQ(report["orden"], "export");
  EXPECT_EQ(report["resultado"], "finalizado");
  EXPECT_EQ(report["mensaje"], "Proceso finalizado");
  EXPECT_EQ(report["registros"]["ASIGNOMT"], 2);
  EXPECT_EQ(report["registros"]["ASIGT"], 1);
  // The first notice is the renaming of the second MAT at position 2.
  EXPECT_EQ(report["avisos"][0], (nlohmann::json{{"seccion", "materias/dmateria"},
                                                 {"posicion", 2},
                                                 {"identificador", "MAT"},
                                                 {"codigo", "codigo_cambiado"},
                                                 {"texto", "escrita con el código 'MAT1'"}}));
  std::vector<std::string> codes;
  for (const auto& notice : report["avisos"]) codes.push_back(notice["codigo"]);
  // All four notices, in the order they are reported.
  EXPECT_EQ(codes, (std::vector<std::string>{"codigo_cambiado", "asignatura_sin_grupo",
                                             "asignatura_sin_profesor", "asignatura_sin_materia"}));
  // check reports the same counts as export.
  EXPECT_EQ(json({"check", good.string()}, 0)["registros"], report["registros"]);

  fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", dir_ / "HTEMP" / "SOLUC.DBF");
  report = json({"import", good.string(), "--dir", htemp()}, 0);
  EXPECT_EQ(report["orden"], "import");
  EXPECT_EQ(report["documento_resultado"], (dir_ / "ResultadoHorvalcentro.xml").string());
  EXPECT_TRUE(report["entradas"].is_number());
  EXPECT_FALSE(report["avisos"].empty());
  EXPECT_EQ(report["avisos"][0]["codigo"], "registro_sin_materia");
  EXPECT_TRUE(report["avisos"][0]["registro"].is_number());

  // Each failure still yields one document: a missing input gives 2 and "falta_entrada", a wrong
  // root gives 1 with its own code, a missing directory gives the generic code, and a usage error
  // gives 64 with a null command.
  report = json({"export", (dir_ / "no.xml").string(), "--dir", htemp()}, 2);
  EXPECT_EQ(report["resultado"], "falta_entrada");
  EXPECT_EQ(report["error"]["texto"], "No existe archivo");
  report = json({"export", other.string(), "--dir", htemp()}, 1);
  EXPECT_EQ(report["resultado"], "error");
  EXPECT_EQ(report["error"]["codigo"], "no_es_documento_de_intercambio");
  report = json({"import", other.string(), "--dir", htemp()}, 1);
  EXPECT_EQ(report["error"]["codigo"], "no_es_documento_de_intercambio");
  report = json({"export", good.string(), "--dir", (dir_ / "nada").string()}, 1);
  EXPECT_EQ(report["error"]["codigo"], "error");
  EXPECT_NE(report["mensaje"].get<std::string>().find("No existe el directorio"),
            std::string::npos);
  report = json({"export"}, 64);
  EXPECT_EQ(report["resultado"], "uso_incorrecto");
  EXPECT_TRUE(report["orden"].is_null());

  // --json may come before the command too.
  const Outcome first = run({"--json", "check", good.string()});
  EXPECT_EQ(first.exitCode, 0) << first.out;
  EXPECT_EQ(nlohmann::json::parse(first.out)["orden"], "check");
}

// An error that comes from an element names where it is: its text as it
// stands first, then the section, position, attribute and line; in JSON the
// place in members of `error`. No temporary file is named.
TEST_F(CliTest, AnErrorFromAnElementSaysWhereItIs) {
  const std::string hours = std::string(kDocument).replace(
      std::string(kDocument).find("nhoras=\"2\""), 10, "nhoras=\"2x\"");
  const fs::path document = write("horas.xml", hours);
  ASSERT_EQ(run({"export", write("centro.xml", kDocument).string(), "--dir", htemp()}).exitCode, 0);
  const auto before = tables();

  Outcome outcome = run({"export", document.string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err,
            "'2x' no es un valor punto flotante válido\n"
            "En asignaturas/dasignatura n.º 2, atributo nhoras, línea 9 de " +
                document.string() + "\n");
  EXPECT_EQ(tables(), before);
  const auto report = nlohmann::json::parse(run({"check", document.string(), "--json"}).out);
  // The JSON text is all of standard error without its final newline, location line included.
  EXPECT_EQ(report["error"]["texto"], outcome.err.substr(0, outcome.err.size() - 1));
  EXPECT_EQ(report["error"]["seccion"], "asignaturas/dasignatura");
  EXPECT_EQ(report["error"]["posicion"], 2);
  EXPECT_EQ(report["error"]["atributo"], "nhoras");
  EXPECT_EQ(report["error"]["linea"], 9);
  EXPECT_EQ(report["error"]["documento"], document.string());

  // An identifier too long to be looked up: named by its place, not by a
  // temporary table.
  const std::string longId(70000, 'P');
  const fs::path longer = write("largo.xml", R"(<centro>
<profesores>
<profesor codigo="A" idprofesor=")" + longId + R"("/>
<profesor codigo="B" idprofesor="P2"/>
</profesores>
</centro>)");
  outcome = run({"export", longer.string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err,
            "El identificador, de 70000 bytes, es demasiado largo para buscarlo en PROFT (a lo "
            "sumo 65535)\nEn profesores/profesor n.º 1, atributo idprofesor, línea 3 de " +
                longer.string() + "\n");
  EXPECT_EQ(tables(), before);
}

// "MĀ" and "MĂ" are both "M?" in Windows-1252: each assignment still gets
// its own subject, teacher and group, and each changed identifier is reported.
TEST_F(CliTest, IdentifiersTheCodePageMakesEqualKeepTheirOwnRecords) {
  const fs::path document = write("centro.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<centro>
  <materias>
    <dmateria codigo="MA" nombre="A" codigo_actividad="X" idmateria="MĀ"/>
    <dmateria codigo="MB" nombre="B" codigo_actividad="X" idmateria="MĂ"/>
  </materias>
  <profesores>
    <profesor codigo="PA" idprofesor="PĀ"/>
    <profesor codigo="PB" idprofesor="PĂ"/>
  </profesores>
  <grupos>
    <dgrupo codigo="GA" idgrupo="GĀ"/>
    <dgrupo codigo="GB" idgrupo="GĂ"/>
  </grupos>
  <asignaturas>
    <dasignatura cgrupo="GĂ" casig="MĂ" cprofe="PĂ" conexion="" nhoras="2"/>
    <dasignatura cgrupo="GĀ" casig="MĀ" cprofe="PĀ" conexion="" nhoras="3"/>
  </asignaturas>
</centro>
)");
  const Outcome outcome = run({"export", document.string(), "--dir", htemp(), "--json"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.out;
  // Records follow the document's order. The first assignment (GĂ, MĂ, PĂ) gets MB/PB/GB, so each
  // one is looked up by its own identifier and not by the "M?" both become; IDASIG keeps "M?".
  const auto asigt = thp::dbf::Table::open(dir_ / "HTEMP" / "ASIGT.DBF", thp::dbf::Access::Shared);
  ASSERT_EQ(asigt.recordCount(), 2u);
  const auto value = [&](std::size_t record, const char* field) {
    return std::string(asigt.rawText(record, asigt.field(field)));
  };
  EXPECT_EQ(value(0, "CASIG") + value(0, "CPROF") + value(0, "CGRUP"), "MBPBGB");
  EXPECT_EQ(value(1, "CASIG") + value(1, "CPROF") + value(1, "CGRUP"), "MAPAGA");
  EXPECT_EQ(value(0, "IDASIG"), "M?");

  std::vector<std::string> changed;
  const auto report = nlohmann::json::parse(outcome.out);
  for (const auto& notice : report["avisos"])
    if (notice["codigo"] == "identificador_convertido")
      changed.push_back(notice["seccion"].get<std::string>() + " " +
                        notice["identificador"].get<std::string>());
  // One notice for each converted identifier, in the order of the sections in the document.
  EXPECT_EQ(changed, (std::vector<std::string>{"materias/dmateria MĀ", "materias/dmateria MĂ",
                                               "profesores/profesor PĀ", "profesores/profesor PĂ",
                                               "grupos/dgrupo GĀ", "grupos/dgrupo GĂ"}));
  EXPECT_NE(run({"export", document.string(), "--dir", htemp()})
                .out.find("materias/dmateria n.º 2 'MĂ': identificador con caracteres que "
                          "Windows-1252 no tiene: ASIGNOMT.IDASIG guarda 'M?', y así volverá en "
                          "el documento de resultado"),
            std::string::npos);
}

// A report that does not reach standard output is no success; what the run
// did stays done.
TEST_F(CliTest, AReportThatCannotBeWrittenIsNoSuccess) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full on Windows";
#else
  // Every write to /dev/full fails, so the report cannot reach standard output.
  if (!fs::exists("/dev/full") || !fs::exists("/bin/sh")) GTEST_SKIP() << "no /dev/full";
  const fs::path document = write("centro.xml", kDocument);
  const auto full = [&](std::vector<std::string> arguments) {
    // "$0" becomes the tool and "$@" the remaining arguments; `exec` makes the shell's exit code
    // the tool's.
    arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" > /dev/full", THP_TOOL});
    thp::testsupport::ProcessOptions options;
    options.environment = environment_;
    return thp::testsupport::runProcess("/bin/sh", arguments, options);
  };
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::vector<std::string> arguments = {"check", document.string()};
    if (json) arguments.push_back("--json");
    const auto outcome = full(arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("No se puede escribir el informe en la salida estándar: ", 0), 0u)
        << outcome.err;
  }
  const auto exported = full({"export", document.string(), "--dir", htemp()});
  EXPECT_EQ(exported.exitCode, 1);
  // The export finished writing its tables before its report failed, and the log records the run
  // as an error with exit code 1.
  EXPECT_EQ(tables().size(), 6u);  // the export itself finished
  EXPECT_NE(readFile(log_).find("Resultado: error; código de salida 1"), std::string::npos);
  EXPECT_EQ(full({"show", (dir_ / "HTEMP" / "ASIGT.DBF").string()}).exitCode, 1);

  // A reader that has gone before the report comes: a failed write too.
  thp::testsupport::ProcessOptions options;
  options.environment = environment_;
  // `true` exits at once, so after the sleep the tool's standard output has no reader. The tool
  // must report the failed write and exit with 1; the echo passes its exit status back on standard
  // error.
  const auto closed = thp::testsupport::runProcess(
      "/bin/sh",
      {"-c", "{ sleep 1; \"$0\" \"$@\"; echo \"salida $?\" >&2; } | true", THP_TOOL, "check",
       document.string()},
      options);
  EXPECT_NE(closed.err.find("No se puede escribir el informe en la salida estándar: "),
            std::string::npos)
      << closed.err;
  EXPECT_NE(closed.err.find("salida 1"), std::string::npos) << closed.err;
#endif
}

// Every export, check and import leaves one entry in the run log, whatever
// its end; help and show leave none. The log is bounded, and one that cannot
// be written changes nothing of a run.
TEST_F(CliTest, EveryRunIsLogged) {
  const fs::path good = write("centro.xml", kDocument);
  const fs::path other = write("otro.xml", "<horario/>");
  const fs::path bad =
      write("horas.xml", std::string(kDocument).replace(std::string(kDocument).find("nhoras=\"2\""),
                                                        10, "nhoras=\"dos\""));
  fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", dir_ / "HTEMP" / "SOLUC.DBF");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string result;
  } runs[] = {
      {{"export", good.string(), "--dir", htemp()}, 0, "finalizado; código de salida 0"},
      {{"check", good.string(), "--json"}, 0, "finalizado; código de salida 0"},
      {{"export", (dir_ / "no.xml").string(), "--dir", htemp()},
       2,
       "falta el archivo de entrada; código de salida 2"},
      {{"import", other.string(), "--dir", htemp()}, 1, "rechazado; código de salida 1"},
      {{"export", bad.string(), "--dir", htemp()}, 1, "error; código de salida 1"},
  };
  // help and show run afterwards and must add no entries to the log.
  for (const auto& r : runs) EXPECT_EQ(run(r.arguments).exitCode, r.exitCode) << r.arguments[0];
  run({"--help"});
  run({"show", (dir_ / "HTEMP" / "PROFT.DBF").string()});

  std::string log = readFile(log_);
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());  // CRLF on Windows
  std::size_t entries = 0;
  // An entry starts with "=== " either at the start of the log or right after a newline.
  for (std::size_t at = log.find("=== "); at != std::string::npos; at = log.find("\n=== ", at + 1))
    ++entries;
  EXPECT_EQ(entries, std::size(runs)) << log;
  std::size_t at = 0;
  for (const auto& r : runs) {
    // Searching on from the previous match checks that the entries appear in run order, and that
    // the first "Resultado: " after each command is the expected one.
    at = log.find("transhorval " + r.arguments[0], at);
    ASSERT_NE(at, std::string::npos) << r.arguments[0] << "\n" << log;
    EXPECT_EQ(log.find("Resultado: " + r.result, at), log.find("Resultado: ", at)) << log;
  }
  EXPECT_NE(log.find("Documento: " + good.string()), std::string::npos);
  EXPECT_NE(log.find("Directorio de trabajo: " + htemp()), std::string::npos);
  EXPECT_NE(log.find("      ASIGNOMT: 2"), std::string::npos);  // the whole report
  EXPECT_NE(log.find("    'dos' no es un valor punto flotante válido\n    En asignaturas/"),
            std::string::npos);

  // At about 1 MB it starts afresh, keeping the log it had.
  const std::string full(1024 * 1024 - 10, 'x');
  thp::testsupport::writeFile(log_, full);
  run({"check", good.string()});
  EXPECT_EQ(readFile(log_.parent_path() / "registro-anterior.log"), full);
  EXPECT_EQ(readFile(log_).rfind("=== ", 0), 0u);

  // A folder that cannot hold the log: the run is as it would be.
  const Outcome logged = run({"check", good.string()});
  fs::remove_all(state_);
  write("estado", "no es una carpeta");
  const Outcome unlogged = run({"check", good.string()});
  EXPECT_EQ(unlogged.exitCode, 0);
  EXPECT_EQ(unlogged.out, logged.out);
  EXPECT_EQ(unlogged.err, "");
  EXPECT_EQ(readFile(state_), "no es una carpeta");

  // THP_NO_LOG=1 turns it off.
  fs::remove(state_);
  // With THP_NO_LOG=1 not even the state folder is created.
  environment_["THP_NO_LOG"] = "1";
  EXPECT_EQ(run({"check", good.string()}).exitCode, 0);
  EXPECT_FALSE(fs::exists(state_));
}

TEST_F(CliTest, SampleExportsAndImportsInASpanishLocale) {
  if (!thp::testsupport::spanishLocaleAvailable())
    GTEST_SKIP() << "no es_ES.UTF-8 locale on this machine";
  // Exports and then imports the sample under es_ES.UTF-8, so the results cannot depend on the C
  // locale.
  fs::copy_file(fs::path(THP_SAMPLES) / "centro.xml", dir_ / "centro.xml");
  fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", dir_ / "HTEMP" / "SOLUC.DBF");
  const std::string document = (dir_ / "centro.xml").string();
  Outcome outcome = run({"export", document, "--dir", htemp()}, "es_ES.UTF-8");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  outcome = run({"import", document, "--dir", htemp()}, "es_ES.UTF-8");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("Proceso finalizado\n", 0), 0u);
  EXPECT_NE(outcome.out.find("ResultadoHorvalcentro.xml"), std::string::npos);
  const std::string result = readFile(dir_ / "ResultadoHorvalcentro.xml");
  EXPECT_NE(result.find("<solucion_horario>"), std::string::npos);
  EXPECT_NE(result.find("<dsolucion casig="), std::string::npos);
}

// Paths as Windows writes them: \\?\C:\… for the document, --dir and
// TRANSHORVAL_HTEMP; and paths longer than Windows' 260 characters.
TEST_F(CliTest, PathsAsWindowsWritesThemAndLongPaths) {
  struct Case {
    std::string name;
    fs::path folder;     // holds the document and HTEMP
    std::string prefix;  // put before each absolute path given to the tool
    bool throughEnvironment;
  };
  fs::path deep = dir_;
  // Adds long folder names until the path is over 300 characters, beyond Windows' 260-character
  // limit.
  for (int i = 0; deep.string().size() < 300; ++i)
    deep /= "carpeta-con-un-nombre-largo-de-horarios-del-centro-" + std::to_string(i);
  std::vector<Case> cases = {{"long", deep, "", false}};
#ifdef _WIN32
  cases.push_back({"\\\\?\\ --dir", dir_ / "prefijo", "\\\\?\\", false});
  cases.push_back({"\\\\?\\ TRANSHORVAL_HTEMP", dir_ / "entorno", "\\\\?\\", true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.folder / "HTEMP");
    std::ofstream(c.folder / "centro.xml", std::ios::binary) << kDocument;
    const std::string document = c.prefix + fs::absolute(c.folder / "centro.xml").string();
    const std::string htemp = c.prefix + fs::absolute(c.folder / "HTEMP").string();
    thp::testsupport::ProcessOptions options;
    options.environment["LC_ALL"] = "C.UTF-8";
    // When --dir is used the variable is unset, so the prefixed path arrives by one route only.
    options.environment["TRANSHORVAL_HTEMP"] =
        c.throughEnvironment ? std::optional<std::string>(htemp) : std::nullopt;
    const auto tool = [&](const std::string& command) {
      std::vector<std::string> arguments = {command, document};
      if (!c.throughEnvironment) arguments.insert(arguments.end(), {"--dir", htemp});
      return thp::testsupport::runProcess(THP_TOOL, arguments, options);
    };
    auto outcome = tool("export");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", c.folder / "HTEMP" / "SOLUC.DBF");
    outcome = tool("import");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(fs::exists(c.folder / "ResultadoHorvalcentro.xml"));
    EXPECT_TRUE(fs::exists(c.folder / "HTEMP" / "ASIGT.DBF"));
  }
}

}  // namespace
