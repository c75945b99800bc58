// The dialog's run log, through its flow: one entry per run, whatever the
// toolkit, for every way a run ends; the log's bound; a log that cannot be
// written.
#include "app/flow/run_log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/flow/main_form.hpp"
#include "export/tests/export_fixture.hpp"
#include "tests/support/process.hpp"

namespace thp::flow {
namespace {

using exporter::testing::Document;
using exporter::testing::smallSchool;
using testsupport::readFile;
using testsupport::setEnvironment;
using testsupport::writeFile;

// A view that picks the document it is given and acknowledges every message.
class PickingView : public MainFormView {
 public:
  // choice is what the chooser answers, and log is the path checked whenever a message appears.
  // events holds only messages and "close". loggedAtLastMessage tells whether the log existed when
  // the latest message was shown, which proves the entry is written before the message.
  std::optional<std::filesystem::path> choice;
  std::filesystem::path log;
  std::vector<std::string> events;
  bool loggedAtLastMessage = false;

  std::optional<std::filesystem::path> chooseExchangeDocument(const FileOpenDialog&) override {
    return choice;
  }
  void showMessage(std::string_view message) override { shown(message); }
  void showReport(std::string_view message, std::string_view) override { shown(message); }
  void setBusy(bool) override {}
  void closeDialog() override { events.emplace_back("close"); }
  void showError(std::string_view message) override { shown(message); }
  bool embedInto(std::uint32_t) override { return true; }
  void arrangePanels(Panels) override {}
  void openHelp(const std::filesystem::path&, std::optional<int>) override {}

 private:
  // Existence is sampled at every message, so the flag always reflects the most recent one.
  void shown(std::string_view message) {
    events.emplace_back(message);
    loggedAtLastMessage = std::filesystem::exists(log);
  }
};

// Sets an environment variable for one test, and puts back what was there.
class EnvironmentScope {
 public:
  // The old value is copied into old_ before setEnvironment runs, because the pointer getenv
  // returns may be invalidated once the environment changes. name_ keeps the caller's pointer, so
  // the name must outlive the scope, as the literals used here do. Copying is deleted so that the
  // value is restored exactly once.
  EnvironmentScope(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setEnvironment(name, value ? value->c_str() : nullptr);
  }
  ~EnvironmentScope() { setEnvironment(name_, old_ ? old_->c_str() : nullptr); }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class RunLogTest : public exporter::testing::ExportTest {
 protected:
  std::filesystem::path state() const { return scratch_.path() / "estado"; }
  std::filesystem::path logFile() const { return state() / "TransHorvalPladuna" / kRunLogName; }
  std::string log() const { return readFile(logFile()); }

  // The dialog as Horvalen starts it, or by hand.
  MainFormFlow& form(bool embedded) {
    // emplace destroys any previous flow first, so each call starts a fresh dialog over the same
    // view. The embedded arguments are "exportar" and handle 1A2B.
    form_.emplace(view_, scratch_.path());
    form_->FormCreate(embedded ? std::vector<std::string>{"exportar", "1A2B"}
                               : std::vector<std::string>{});
    return *form_;
  }

  // The scopes are constructed after the base fixture's scratch_ and before view_ and form_, and
  // are undone after them. Both state variables point at one folder, so the log lands under
  // state() on either platform. TRANSHORVAL_HTEMP yields the "Directorio de trabajo" line.
  // THP_NO_LOG is removed so that logging is on.
  EnvironmentScope state_{"XDG_STATE_HOME", state().string()};
  EnvironmentScope windowsState_{"LOCALAPPDATA", state().string()};
  EnvironmentScope htemp_{"TRANSHORVAL_HTEMP", tablesDir().string()};
  EnvironmentScope logOn_{"THP_NO_LOG", std::nullopt};
  PickingView view_;
  std::optional<MainFormFlow> form_;
};

TEST_F(RunLogTest, EveryWayARunEndsIsLoggedBeforeItsMessage) {
  Document school = smallSchool();
  // The teacher's document number is planted so that the final check can prove it never reaches
  // the log.
  school.profesores[0].documento = "12345678Z";
  const auto document = writeDocument(school);
  Document badHours = smallSchool();
  badHours.asignaturas[1].nhoras = "2.5x";
  const auto bad = scratch_.path() / "horas.xml";
  writeFile(bad, badHours.xml());
  const auto other = scratch_.path() / "otro.xml";
  writeFile(other, "<horario/>");

  const struct {
    const char* label;
    bool embedded;
    bool import;
    std::optional<std::filesystem::path> choice;
    std::vector<std::string> expected;  // in the entry, in this order
  } cases[] = {
      {"finished by hand",
       false,
       false,
       document,
       {"TransHorvalPladuna (a mano) exportar", "Documento: " + document.string(),
        "Directorio de trabajo: " + tablesDir().string(), "Resultado: finalizado; Transformado 1",
        "    Proceso finalizado", "      PROFT: 2"}},
      {"refused",
       false,
       false,
       other,
       {"TransHorvalPladuna (a mano) exportar", "Resultado: rechazado; Transformado 0",
        "    El archivo " + other.string() + " no es un documento de intercambio"}},
      {"error, embedded",
       true,
       false,
       bad,
       {"TransHorvalPladuna (integrado) exportar", "Resultado: error; Transformado 0",
        "    '2.5x' no es un valor punto flotante válido",
        "    En asignaturas/dasignatura n.º 2, atributo nhoras, línea "}},
      {"missing SOLUC, embedded",
       true,
       true,
       document,
       {"TransHorvalPladuna (integrado) importar",
        "Resultado: falta el archivo de entrada; Transformado -1",
        "    No existe archivo XML o Solución."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The log is removed before each case so that the entry belongs to this run alone. A second
    // "\n=== " header would mean two entries.
    std::filesystem::remove(logFile());
    view_.events.clear();
    view_.choice = c.choice;
    view_.log = logFile();
    MainFormFlow& dialog = form(c.embedded);
    if (c.import) {
      dialog.BImportarClick();
    } else {
      dialog.BExportarClick();
    }
    EXPECT_TRUE(view_.loggedAtLastMessage);
    const std::string entry = log();
    ASSERT_EQ(entry.rfind("=== ", 0), 0u) << entry;
    EXPECT_EQ(entry.find("\n=== "), std::string::npos) << "one entry only";
    std::size_t at = 0;
    for (const auto& line : c.expected) {
      // Searching from the previous match requires the expected lines to appear in the listed
      // order.
      at = entry.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << entry;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(entry.find("12345678Z"), std::string::npos) << "no DNI in the log";
  }
}

TEST_F(RunLogTest, AtItsBoundTheLogStartsAfreshKeepingOneOlderFile) {
  const auto document = writeDocument(smallSchool());
  view_.choice = document;
  std::filesystem::create_directories(logFile().parent_path());
  // A log 100 bytes short of kRunLogLimit is moved over kOlderRunLogName by the next run,
  // replacing "la más antigua". The new log then begins with that run's entry.
  const std::string full(kRunLogLimit - 100, 'x');
  writeFile(logFile(), full);
  writeFile(logFile().parent_path() / kOlderRunLogName, "la más antigua");

  form(false).BExportarClick();
  EXPECT_EQ(readFile(logFile().parent_path() / kOlderRunLogName), full);
  const std::string entry = log();
  EXPECT_EQ(entry.rfind("=== ", 0), 0u);
  EXPECT_NE(entry.find("Resultado: finalizado"), std::string::npos);

  // Below the bound entries are appended.
  form(false).BExportarClick();
  // Once the log is under the bound, the second run's entry is appended after the first, which
  // stays at the start.
  EXPECT_EQ(log().rfind(entry, 0), 0u);
  EXPECT_GT(log().size(), entry.size());
}

TEST_F(RunLogTest, ALogThatCannotBeWrittenChangesNothingOfTheRun) {
  const auto document = writeDocument(smallSchool());
  view_.choice = document;
  // A file where the log's folder should be: nothing can be created in it.
  std::filesystem::create_directories(state());
  // A file where the log folder should be blocks the log. The run still ends with its one message
  // and result code 1, the blocking file stays unchanged, and appendToRunLog returns false.
  writeFile(state() / "TransHorvalPladuna", "no es una carpeta");
  form(false).BExportarClick();
  EXPECT_EQ(view_.events, std::vector<std::string>{"Proceso finalizado"});
  EXPECT_EQ(form_->state().CodigoResultado, 1);
  EXPECT_EQ(readFile(state() / "TransHorvalPladuna"), "no es una carpeta");
  EXPECT_FALSE(appendToRunLog("entrada\n"));

  // And THP_NO_LOG=1 turns it off.
  std::filesystem::remove(state() / "TransHorvalPladuna");
  // With THP_NO_LOG=1, runLogFile yields no path and the run creates no log folder. This local
  // scope is undone before the fixture's own scopes.
  const EnvironmentScope off("THP_NO_LOG", "1");
  EXPECT_FALSE(runLogFile().has_value());
  form(false).BExportarClick();
  EXPECT_FALSE(std::filesystem::exists(state() / "TransHorvalPladuna"));
}

}  // namespace
}  // namespace thp::flow
