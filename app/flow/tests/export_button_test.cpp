// The dialog's export button: the choice of the document, the messages, the
// result code and the closing of an embedded dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/flow/dialog_runs.hpp"
#include "base/error.hpp"
#include "export/tests/export_fixture.hpp"

namespace thp::exporter::testing {
namespace {

using flow::BExportarClick;

// Records every call a run makes on its view. choice is what the chooser returns on every call,
// and none stands for a cancel; messages gathers plain and run-ending messages alike, in order;
// busy logs each switch; closed counts the closings.
class FakeUi : public RunUserInterface {
 public:
  std::optional<std::filesystem::path> choice;
  std::vector<std::string> messages;
  std::vector<bool> busy;
  int closed = 0;

  std::optional<std::filesystem::path> chooseExchangeDocument(const FileOpenDialog&) override {
    return choice;
  }
  std::vector<std::string> details;  // behind the message that ends a run

  void showMessage(std::string_view message) override { messages.emplace_back(message); }
  void showReport(std::string_view message, std::string_view text) override {
    messages.emplace_back(message);
    details.emplace_back(text);
  }
  void setBusy(bool on) override { busy.push_back(on); }
  void closeDialog() override { ++closed; }
};

using ExportRunDialog = ExportTest;

TEST_F(ExportRunDialog, MissingDocument) {
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "interactive");
    DialogState state;
    state.ModoIntegrado = embedded;
    // choice starts empty and state holds no earlier document, so the first click is a cancel with
    // nothing to fall back on.
    FakeUi ui;  // cancels on the first run: no document at all
    ExportSettings settings;
    settings.workingDirectory = tablesDir();
    EXPECT_EQ(BExportarClick(state, ui, settings).outcome, RunOutcome::MissingInput);
    // The second click names a file that was never written, which counts as missing input just
    // like the cancel.
    ui.choice = scratch_.path() / "borrado.xml";  // chosen, but not there
    EXPECT_EQ(BExportarClick(state, ui, settings).outcome, RunOutcome::MissingInput);

    EXPECT_EQ(ui.messages, (std::vector<std::string>{"No existe archivo", "No existe archivo"}));
    // For missing input an embedded dialog gets -1 and closes after each click, while an
    // interactive one keeps 0 and stays open.
    EXPECT_EQ(state.CodigoResultado, embedded ? -1 : 0);
    EXPECT_EQ(ui.closed, embedded ? 2 : 0);
    EXPECT_TRUE(fileNames().empty());
  }
}

TEST_F(ExportRunDialog, ExportsTheChosenDocumentAndRepeatsItWhenCancelled) {
  DialogState state;
  state.ModoIntegrado = true;
  FakeUi ui;
  ui.choice = writeDocument(smallSchool());
  ExportSettings settings;
  settings.workingDirectory = tablesDir();

  const ExportResult result = BExportarClick(state, ui, settings);
  EXPECT_EQ(result.outcome, RunOutcome::Finished);
  EXPECT_EQ(result.report.records[kAsigt], 3u);
  EXPECT_EQ(state.CodigoResultado, 1);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Proceso finalizado"});
  ASSERT_EQ(ui.details.size(), 1u);  // the report, behind the message
  // rfind from position 0 checks that the report begins with its heading and the first table's
  // line, which is ASIGNOMT.
  EXPECT_EQ(ui.details[0].rfind("Registros escritos:\n  ASIGNOMT: ", 0), 0u) << ui.details[0];
  EXPECT_NE(ui.details[0].find("\n  ASIGT: 3\n"), std::string::npos) << ui.details[0];
  EXPECT_EQ(ui.closed, 1);
  // A single run switches busy on once and off once.
  EXPECT_EQ(ui.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(open("ASIGT").recordCount(), 3u);

  // With choice reset the chooser cancels. The run still finishes on the document that the first
  // run left in state, and it writes the tables again into the emptied directory.
  ui.choice.reset();  // cancelled: the document chosen last
  std::filesystem::remove_all(tablesDir());
  std::filesystem::create_directories(tablesDir());
  EXPECT_EQ(BExportarClick(state, ui, settings).outcome, RunOutcome::Finished);
  EXPECT_EQ(open("ASIGT").recordCount(), 3u);
}

// A room capacity that is no number makes the export throw. The error leaves CodigoResultado at 0,
// shows no message, keeps the embedded dialog open and writes no table.
TEST_F(ExportRunDialog, FailedRunKeepsTheResultCodeAndShowsNoMessage) {
  Document bad = smallSchool();
  bad.aulas[0].capacidad_alumnos = "muchos";
  DialogState state;
  state.ModoIntegrado = true;
  FakeUi ui;
  ui.choice = writeDocument(bad);
  ExportSettings settings;
  settings.workingDirectory = tablesDir();

  EXPECT_THROW(BExportarClick(state, ui, settings), Error);
  EXPECT_EQ(state.CodigoResultado, 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.closed, 0);
  EXPECT_TRUE(fileNames().empty());
}

// With checkOnly set, the run still counts the records of each table (here two teachers for PROFT)
// but leaves the working directory without any file.
TEST_F(ExportRunDialog, CheckReplacesNoTable) {
  DialogState state;
  FakeUi ui;
  ui.choice = writeDocument(smallSchool());
  ExportSettings settings;
  settings.workingDirectory = tablesDir();
  settings.checkOnly = true;

  const ExportResult result = BExportarClick(state, ui, settings);
  EXPECT_EQ(result.outcome, RunOutcome::Finished);
  EXPECT_EQ(result.report.records[kProft], 2u);
  EXPECT_TRUE(fileNames().empty());
}

}  // namespace
}  // namespace thp::exporter::testing
