// The dialog's flow without any toolkit: what the command line makes of it,
// the result code left in Horvalen.ini, and help.
#include "app/flow/main_form.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/flow/dialog_runs.hpp"

#include "base/error.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::flow {
namespace {

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Records what the flow asks of its view, in order.
class FakeView : public MainFormView {
 public:
  // These fields steer the fake before a test drives the flow. windowExists is what embedInto
  // answers, helpViewerWorks decides whether openHelp throws, and choice is what the chooser
  // returns, with an empty value standing for a cancelled dialog.
  bool windowExists = true;
  bool helpViewerWorks = true;
  std::optional<std::filesystem::path> choice;
  // There is one string per call, in call order, so tests compare whole sequences. fileDialogs
  // keeps every chooser request so its settings can be checked after the run.
  std::vector<std::string> events;
  std::vector<FileOpenDialog> fileDialogs;

  // "choose" is logged before answering, so a test sees where the chooser opened relative to the
  // messages around it.
  std::optional<std::filesystem::path> chooseExchangeDocument(
      const FileOpenDialog& dialog) override {
    events.emplace_back("choose");
    fileDialogs.push_back(dialog);
    return choice;
  }
  void showMessage(std::string_view message) override {
    events.push_back("message " + std::string(message));
  }
  void showReport(std::string_view message, std::string_view) override {
    events.push_back("report " + std::string(message));
  }
  void setBusy(bool busy) override { events.emplace_back(busy ? "busy" : "idle"); }
  void closeDialog() override { events.emplace_back("close"); }
  void showError(std::string_view message) override {
    events.push_back("error " + std::string(message));
  }
  // The window is recorded in decimal, so the handle "1A2B", read as hexadecimal, shows up as
  // "embed 6699" (0x1A2B = 6699), and "ff" as "embed 255".
  bool embedInto(std::uint32_t window) override {
    events.push_back("embed " + std::to_string(window));
    return windowExists;
  }
  void arrangePanels(Panels panels) override {
    // The array is indexed by the Panels value cast to int, so its order has to follow the enum's:
    // both, export, import.
    const char* names[] = {"both", "export", "import"};
    events.push_back(std::string("panels ") + names[static_cast<int>(panels)]);
  }
  // The call is recorded before the throw, so a failing viewer still leaves its "help" event,
  // followed by the error the flow shows.
  void openHelp(const std::filesystem::path& file, std::optional<int> context) override {
    events.push_back("help " + file.filename().string() + " " +
                     (context ? std::to_string(*context) : "contents"));
    if (!helpViewerWorks) throw Error("No se puede abrir la ayuda.");
  }
};

// form_ takes references to view_ and dir_, so those members must be declared, and hence built,
// before it. dir_ is the folder in which the flow looks for PLADUNA.chm and writes Horvalen.ini.
class MainFormTest : public ::testing::Test {
 protected:
  ScratchDir dir_{"thp-form"};
  FakeView view_;
  MainFormFlow form_{view_, dir_.path()};
};

TEST_F(MainFormTest, TheCommandLineChoosesTheMode) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> events;
    bool embedded;
  } cases[] = {
      {{}, {}, false},
      {{"exportar"}, {}, false},
      {{"exportar", "1A2B", "x"}, {}, false},
      {{"EXPORTAR", "1A2B"}, {"embed 6699", "panels export"}, true},
      {{"importar", "ff"}, {"embed 255", "panels import"}, true},
      {{"otra", "1A2B"}, {"embed 6699", "panels both"}, true},
      {{"exportar", "0x1A2B"}, {"error '$0x1A2B' no es un valor entero válido"}, false},
  };
  // Each case builds its own view and flow, so events and state cannot carry from one case to the
  // next. A malformed handle yields only the error, with no embed and no panels, and leaves the
  // dialog standalone. CodigoResultado stays 0 in every case.
  for (const auto& c : cases) {
    // The trace is labelled with the handle argument, or with an empty string when fewer than two
    // arguments were given.
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "");
    FakeView view;
    MainFormFlow form(view, dir_.path());
    form.FormCreate(c.arguments);
    EXPECT_EQ(view.events, c.events);
    EXPECT_EQ(form.state().ModoIntegrado, c.embedded);
    EXPECT_EQ(form.state().CodigoResultado, 0);
  }
}

// The error follows the embed attempt as the second and last event, so no panels are arranged. The
// dialog is then standalone, which is why closing writes no Horvalen.ini.
TEST_F(MainFormTest, AHandleThatNamesNoWindowIsReportedAndTheDialogStandsAlone) {
  view_.windowExists = false;
  form_.FormCreate({"exportar", "1A2B"});
  ASSERT_EQ(view_.events.size(), 2u);
  EXPECT_EQ(view_.events[1].rfind("error No existe la ventana 1A2B (hexadecimal)", 0), 0u);
  EXPECT_FALSE(form_.state().ModoIntegrado);
  EXPECT_TRUE(form_.FormClose());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Horvalen.ini"));
}

// A standalone dialog closes without touching Horvalen.ini. An embedded one writes its result code
// there on every close: 0 before any run.
TEST_F(MainFormTest, ClosingLeavesTheResultCodeOnlyWhenEmbedded) {
  form_.FormCreate({});
  EXPECT_TRUE(form_.FormClose());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Horvalen.ini"));

  FakeView view;
  MainFormFlow embedded(view, dir_.path());
  embedded.FormCreate({"exportar", "1A2B"});
  EXPECT_TRUE(embedded.FormClose());
  EXPECT_EQ(readFile(dir_ / "Horvalen.ini"), "[Transformadores]\r\nTransformado=0\r\n");

  // A missing document: its message, the dialog closes, and -1 is left.
  embedded.BExportarClick();
  // With nothing chosen, the export shows its message and closes the dialog itself. Only the
  // following FormClose records -1.
  EXPECT_EQ(view.events, (std::vector<std::string>{"embed 6699", "panels export", "choose",
                                                   "message No existe archivo", "close"}));
  EXPECT_TRUE(embedded.FormClose());
  EXPECT_EQ(readFile(dir_ / "Horvalen.ini"), "[Transformadores]\r\nTransformado=-1\r\n");
}

TEST_F(MainFormTest, AResultFileThatCannotBeWrittenKeepsTheDialogOpen) {
  // With a directory at the ini's path the write fails. FormClose then returns false and the last
  // event is the write error.
  std::filesystem::create_directory(dir_ / "Horvalen.ini");  // a folder: no file can go there
  form_.FormCreate({"importar", "1"});
  EXPECT_FALSE(form_.FormClose());
  ASSERT_FALSE(view_.events.empty());
  EXPECT_EQ(view_.events.back().rfind("error Unable to write to ", 0), 0u) << view_.events.back();
}

// Without PLADUNA.chm, help shows an error naming its full path and opens nothing. With the file,
// Button1 opens the contents, while F1 on BImportar and F1 with nothing focused both open topic 3.
// When the viewer throws, the flow turns the exception into an error event instead of letting it
// escape.
TEST_F(MainFormTest, HelpShowsTheContentsOrTheTopicOfTheHelpFileBesideTheProgram) {
  form_.Button1Click();
  ASSERT_EQ(view_.events.size(), 1u);
  EXPECT_EQ(view_.events[0], "error No se encuentra el archivo de ayuda \"" +
                                 (dir_ / "PLADUNA.chm").string() + "\".");

  writeFile(dir_ / "PLADUNA.chm", "ayuda");
  view_.events.clear();
  form_.Button1Click();
  form_.helpRequested("BImportar");
  view_.helpViewerWorks = false;
  form_.helpRequested("");
  EXPECT_EQ(view_.events,
            (std::vector<std::string>{"help PLADUNA.chm contents", "help PLADUNA.chm 3",
                                      "help PLADUNA.chm 3", "error No se puede abrir la ayuda."}));
}

// Every control the layout lists must have a case here, so adding a control without one fails the
// test. Each action runs on a fresh flow with no help file and no chosen document. BImportar shows
// kReminder before its chooser, and labels and panels do nothing.
TEST_F(MainFormTest, EachControlDoesWhatTheLayoutGivesIt) {
  const std::string missingHelp =
      "error No se encuentra el archivo de ayuda \"" + (dir_ / "PLADUNA.chm").string() + "\".";
  const std::map<std::string_view, std::vector<std::string>> cases = {
      {"BExportar", {"choose", "message No existe archivo"}},
      {"BImportar",
       {std::string("message ") + kReminder, "choose",
        "message No existe archivo XML o Solución."}},
      {"Button1", {missingHelp}},
      {"BClose", {"close"}},
      {"Draw3D1", {}},
      {"Draw3D2", {}},
      {"Draw3D3", {}},
      {"Label1", {}},
      {"Label3", {}},
      {"Label4", {}},
  };
  for (const layout::Control& c : layout::controls()) {
    SCOPED_TRACE(std::string(c.name));
    const auto expected = cases.find(c.name);
    ASSERT_NE(expected, cases.end()) << "a control with no case";
    FakeView view;
    MainFormFlow form(view, dir_.path());
    form.activate(c.action);
    EXPECT_EQ(view.events, expected->second);
  }
}

// Every control name, and the empty name for no focus, leads to the same topic 3.
TEST_F(MainFormTest, F1ShowsTheTopicOfTheFocusedControlOrOfThePanelAroundIt) {
  writeFile(dir_ / "PLADUNA.chm", "ayuda");
  std::vector<std::string_view> focused = {""};
  for (const layout::Control& c : layout::controls()) focused.push_back(c.name);
  for (std::string_view name : focused) {
    view_.events.clear();
    form_.helpRequested(name);
    EXPECT_EQ(view_.events, std::vector<std::string>{"help PLADUNA.chm 3"}) << name;
  }
}

// The document picked by the import seeds the export's dialog, and the cancelled export does not
// clear it. The very first dialog starts with an empty file name. Both buttons use the same title,
// filter and default extension.
TEST_F(MainFormTest, TheFileDialogStartsFromTheDocumentChosenLastByEitherButton) {
  view_.choice = dir_ / "instituto.xml";
  form_.BImportarClick();
  view_.choice.reset();  // cancelled
  form_.BExportarClick();
  ASSERT_EQ(view_.fileDialogs.size(), 2u);
  EXPECT_EQ(view_.fileDialogs[0].fileName, std::filesystem::path());
  EXPECT_EQ(view_.fileDialogs[1].fileName, dir_ / "instituto.xml");
  for (const FileOpenDialog& shown : view_.fileDialogs) {
    EXPECT_EQ(shown.title, "Archivo XML");
    EXPECT_EQ(shown.filterDescription, "*.xml");
    EXPECT_EQ(shown.filterPatterns, "*.xml");
    EXPECT_EQ(shown.defaultExt, "xml");
  }
}

}  // namespace
}  // namespace thp::flow
