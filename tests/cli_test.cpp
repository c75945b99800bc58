// The command-line tool as a user runs it: arguments, messages, exit codes,
// and what it leaves on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

using thp::testsupport::readFile;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "HTEMP"); }

  // The tool with these arguments, its working directory not configured
  // by the environment.
  Outcome run(const std::vector<std::string>& arguments, const std::string& locale = "C.UTF-8") {
    thp::testsupport::ProcessOptions options;
    options.environment["TRANSHORVAL_HTEMP"] = std::nullopt;
    options.environment["LC_ALL"] = locale;
    const auto outcome = thp::testsupport::runProcess(THP_TOOL, arguments, options);
    return {outcome.exitCode, outcome.out, outcome.err};
  }

  fs::path write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }

  std::map<std::string, std::string> tables() {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_ / "HTEMP"))
      found[entry.path().filename().string()] = readFile(entry.path());
    return found;
  }

  std::string htemp() { return (dir_ / "HTEMP").string(); }

  thp::testsupport::ScratchDir scratch_{"thp-cli"};
  const fs::path& dir_ = scratch_.path();
};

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

  const std::vector<std::string> usage[] = {{},
                                            {"exportar", "x.xml"},
                                            {"export"},
                                            {"export", "a.xml", "b.xml"},
                                            {"export", "a.xml", "--dir"},
                                            {"export", "a.xml", "--bogus"},
                                            {"check", "a.xml", "--dir", "d"},
                                            {"--version", "extra"}};
  for (const auto& arguments : usage) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, 64) << ::testing::PrintToString(arguments);
    EXPECT_NE(outcome.err.find("Uso:"), std::string::npos) << ::testing::PrintToString(arguments);
  }
}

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
  const Outcome check = run({"check", document.string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_TRUE(tables().empty());
  const Outcome done = run({"export", document.string(), "--dir", htemp()});
  EXPECT_EQ(check.out, done.out);
}

TEST_F(CliTest, MissingInputsExitWithTwo) {
  Outcome outcome = run({"export", (dir_ / "none.xml").string(), "--dir", htemp()});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err, "No existe archivo\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(tables().empty());

  const fs::path document = write("centro.xml", kDocument);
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
    const fs::path earlier = document.parent_path() / ("ResultadoHorval" + std::string(c.file));
    write(earlier.filename().string(), "<anterior/>");
    const std::string earlierBytes = readFile(earlier);
    for (const char* command : {"export", "check", "import"}) {
      SCOPED_TRACE(command);
      const bool import = std::string(command) == "import";
      if (import && !c.importRefuses) continue;
      std::vector<std::string> arguments = {command, document.string()};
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
  EXPECT_EQ(report["avisos"][0], (nlohmann::json{{"seccion", "materias/dmateria"},
                                                 {"posicion", 2},
                                                 {"identificador", "MAT"},
                                                 {"codigo", "codigo_cambiado"},
                                                 {"texto", "escrita con el código 'MAT1'"}}));
  std::vector<std::string> codes;
  for (const auto& notice : report["avisos"]) codes.push_back(notice["codigo"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"codigo_cambiado", "asignatura_sin_grupo",
                                             "asignatura_sin_profesor", "asignatura_sin_materia"}));
  EXPECT_EQ(json({"check", good.string()}, 0)["registros"], report["registros"]);

  fs::copy_file(fs::path(THP_SAMPLES) / "SOLUC.DBF", dir_ / "HTEMP" / "SOLUC.DBF");
  report = json({"import", good.string(), "--dir", htemp()}, 0);
  EXPECT_EQ(report["orden"], "import");
  EXPECT_EQ(report["documento_resultado"], (dir_ / "ResultadoHorvalcentro.xml").string());
  EXPECT_TRUE(report["entradas"].is_number());
  EXPECT_FALSE(report["avisos"].empty());
  EXPECT_EQ(report["avisos"][0]["codigo"], "registro_sin_materia");
  EXPECT_TRUE(report["avisos"][0]["registro"].is_number());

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
}

TEST_F(CliTest, SampleExportsAndImportsInASpanishLocale) {
  if (!thp::testsupport::spanishLocaleAvailable())
    GTEST_SKIP() << "no es_ES.UTF-8 locale on this machine";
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
