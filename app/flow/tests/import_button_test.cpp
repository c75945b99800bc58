// The import run as the dialog drives it: the reminder, the choice of the
// exchange document, missing input, and failures that must leave an earlier
// result document as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/flow/dialog_runs.hpp"
#include "app/flow/tests/recording_ui.hpp"
#include "base/error.hpp"
#include "formats/dbf/table.hpp"
#include "import/import_run.hpp"
#include "import/tests/import_test_support.hpp"
#include "storage/retry.hpp"

namespace thp::importer::testing {
namespace {

using flow::BImportarClick;
using flow::kFinished;
using flow::kReminder;
using testsupport::RecordingUi;
// The message shown for missing input. The recording view logs messages as events, alongside
// markers such as "choose", "busy", "idle" and "close".
constexpr const char* kMissingInput = flow::kImportInputMissing;

// One SOLUC record whose codes the standard tables resolve, so a run over it writes exactly one
// entry.
const RecordSpec kUsable = solucRecord("1", "1", "1", "1A", "MAT", "TUT", "JLM", "A1");

class FinishedRun : public ::testing::TestWithParam<bool> {};

// Runs in both modes. The events must come in this order: the reminder, the chooser, busy on, busy
// off, then the finishing message; only an embedded dialog closes after it.
TEST_P(FinishedRun, RemindsAsksWritesAndReportsTheEnd) {
  const bool embedded = GetParam();
  const ImportSetup setup;
  setup.writeSoluc(standardSoluc({kUsable}));
  DialogState state;
  state.ModoIntegrado = embedded;
  RecordingUi ui;
  ui.choice = setup.document;

  const ImportResult result = BImportarClick(state, ui, setup.settings());

  std::vector<std::string> expected = {kReminder, "choose", "busy", "idle", kFinished};
  if (embedded) expected.emplace_back("close");
  EXPECT_EQ(ui.events, expected);
  ASSERT_EQ(ui.details.size(), 1u);  // the report, behind the message
  EXPECT_NE(ui.details[0].find("Entradas escritas: 1\n"), std::string::npos) << ui.details[0];
  EXPECT_EQ(state.CodigoResultado, 1);
  // The confirmed choice is kept in state for the next run.
  EXPECT_EQ(state.FicheroXML, setup.document);
  EXPECT_EQ(result.outcome, RunOutcome::Finished);
  EXPECT_TRUE(std::filesystem::exists(setup.result));
}

INSTANTIATE_TEST_SUITE_P(ImportRun, FinishedRun, ::testing::Values(false, true),
                         [](const auto& testInfo) {
                           // Gives the two instances readable names, Interactive and Embedded,
                           // instead of indexes.
                           return std::string(testInfo.param ? "Embedded" : "Interactive");
                         });

// Each case takes one input away: no document chosen and none remembered, a chosen path that is
// absent or is a folder, no SOLUC table, or a working directory that does not exist.
struct MissingCase {
  const char* name;
  // Prepares the run: what the chooser answers, the state, the settings.
  std::function<void(const ImportSetup&, RecordingUi&, DialogState&, ImportSettings&)> prepare;
};

// Lets gtest print a case by its name in failure output instead of its raw bytes.
void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

const MissingCase kMissing[] = {
    {"NothingChosenYet", [](const ImportSetup& s, RecordingUi&, DialogState&,
                            ImportSettings&) { s.writeSoluc(standardSoluc({kUsable})); }},
    {"ChosenDocumentAbsent",
     [](const ImportSetup& s, RecordingUi& ui, DialogState&, ImportSettings&) {
       s.writeSoluc(standardSoluc({kUsable}));
       ui.choice = s.folder / "otro.xml";
     }},
    {"ChosenFolderInsteadOfDocument",
     [](const ImportSetup& s, RecordingUi& ui, DialogState&, ImportSettings&) {
       s.writeSoluc(standardSoluc({kUsable}));
       ui.choice = s.folder;
     }},
    {"NoSoluc", [](const ImportSetup& s, RecordingUi& ui, DialogState&,
                   ImportSettings&) { ui.choice = s.document; }},
    {"NoWorkingDirectory",
     [](const ImportSetup& s, RecordingUi& ui, DialogState&, ImportSettings& settings) {
       s.writeSoluc(standardSoluc({kUsable}));
       ui.choice = s.document;
       // Everything else is in place; only the working directory points to a folder that was never
       // created.
       settings.workingDirectory = s.scratch / "no-existe";
     }},
};

class MissingInput : public ::testing::TestWithParam<std::tuple<MissingCase, bool>> {};

TEST_P(MissingInput, IsReportedAndWritesNothing) {
  const auto& [c, embedded] = GetParam();
  const ImportSetup setup;
  RecordingUi ui;
  DialogState state;
  state.ModoIntegrado = embedded;
  // Starting from 1 shows that only embedded mode overwrites the code, with -1; an interactive
  // dialog keeps the earlier result code.
  state.CodigoResultado = 1;  // an earlier run finished
  ImportSettings settings = setup.settings();
  c.prepare(setup, ui, state, settings);

  const ImportResult result = BImportarClick(state, ui, settings);

  // There are no busy or finishing events, because missing input is reported straight after the
  // chooser, before any work starts.
  std::vector<std::string> expected = {kReminder, "choose", kMissingInput};
  if (embedded) expected.emplace_back("close");
  EXPECT_EQ(ui.events, expected);
  EXPECT_EQ(state.CodigoResultado, embedded ? -1 : 1);
  EXPECT_EQ(result.outcome, RunOutcome::MissingInput);
  // The folder must still hold only the document, so no result document, not even a partial one,
  // was written.
  EXPECT_EQ(entriesOf(setup.folder), std::vector<std::string>{"centro.xml"});
}

INSTANTIATE_TEST_SUITE_P(ImportRun, MissingInput,
                         ::testing::Combine(::testing::ValuesIn(kMissing), ::testing::Bool()),
                         [](const auto& testInfo) {
                           // Combine runs every case in both modes, with names such as
                           // "NoSolucEmbedded".
                           return std::string(std::get<0>(testInfo.param).name) +
                                  (std::get<1>(testInfo.param) ? "Embedded" : "Interactive");
                         });

TEST(ImportRun, AChoiceReplacesTheRememberedDocumentAndACancelReusesIt) {
  const ImportSetup setup;
  setup.writeSoluc(standardSoluc({kUsable}));
  const std::filesystem::path other = setup.scratch / "otra" / "horario.xml";
  std::filesystem::create_directories(other.parent_path());
  std::filesystem::copy_file(setup.document, other);
  DialogState state;
  // The remembered document must lose to a new choice, but come back into use on a cancel.
  state.FicheroXML = setup.document;  // from an earlier export
  RecordingUi ui;

  ui.choice = other;
  BImportarClick(state, ui, setup.settings());
  EXPECT_EQ(state.FicheroXML, other);
  // The result is written beside the chosen document and takes its name after "ResultadoHorval":
  // horario.xml gives ResultadoHorvalhorario.xml. Nothing is written beside the remembered one.
  EXPECT_TRUE(std::filesystem::exists(other.parent_path() / "ResultadoHorvalhorario.xml"));
  EXPECT_FALSE(std::filesystem::exists(setup.result));

  // The file is removed so that the second run's check proves a fresh write.
  std::filesystem::remove(other.parent_path() / "ResultadoHorvalhorario.xml");
  ui.choice.reset();
  ui.events.clear();
  // This second click cancels, so the run falls back on the document that the first click stored
  // in state.
  BImportarClick(state, ui, setup.settings());
  EXPECT_EQ(state.FicheroXML, other);
  EXPECT_EQ(ui.events.back(), kFinished);
  EXPECT_TRUE(std::filesystem::exists(other.parent_path() / "ResultadoHorvalhorario.xml"));
  EXPECT_FALSE(std::filesystem::exists(setup.result));
}

TEST(ImportRun, FindsTheTablesWhateverTheCaseOfTheirFileNames) {
  const ImportSetup setup;
  setup.writeSoluc(standardSoluc({kUsable}));
  // The three tables get lower-case and mixed-case names. On a case-sensitive file system the run
  // must still find them.
  std::filesystem::rename(setup.htemp / "SOLUC.DBF", setup.htemp / "soluc.dbf");
  std::filesystem::rename(setup.htemp / "GRUPOST.DBF", setup.htemp / "Grupost.dbf");
  std::filesystem::rename(setup.htemp / "ASIGT.DBF", setup.htemp / "asigt.DBF");

  setup.run();

  // The one expected entry has its codes resolved through the renamed tables.
  EXPECT_EQ(entriesIn(parseIndependently(setup.result)),
            std::vector<Attributes>{
                entry("M01", "Gº1", "Pñ01", "Aula Ñ €", "Tutoría€", "1", "1", "1", "C1")});
}

// A failure prepared in the working directory or the document; the returned
// table, when there is one, holds its file for the length of the run.
struct FailureCase {
  const char* name;
  // prepare sets up the failure and may return an open table; the test keeps it alive, so its file
  // stays held for both runs.
  std::function<std::optional<dbf::Table>(const ImportSetup&)> prepare;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Opens the table with exclusive access, so the run meets the file as if another program were
// holding it.
std::optional<dbf::Table> holdTable(const std::filesystem::path& file) {
  return dbf::Table::open(file, dbf::Access::Exclusive);
}

const FailureCase kFailures[] = {
    {"SolucWithoutAsig",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       std::vector<FieldSpec> fields = standardSolucFields();
       std::erase_if(fields, [](const FieldSpec& f) { return f.name == "ASIG"; });
       // A SOLUC table that lacks its ASIG field but is otherwise complete.
       s.writeSoluc(dbfBytes(DbfLevel::Level7, fields, {kUsable}));
       return std::nullopt;
     }},
    {"SolucHeldByAnotherProgram",
     [](const ImportSetup& s) {
       s.writeSoluc(standardSoluc({kUsable}));
       return holdTable(s.htemp / "SOLUC.DBF");
     }},
    {"AsigtHeldByAnotherProgram",
     [](const ImportSetup& s) {
       s.writeSoluc(standardSoluc({kUsable}));
       return holdTable(s.htemp / "ASIGT.DBF");
     }},
    {"AsigtMissing",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       std::filesystem::remove(s.htemp / "ASIGT.DBF");
       return std::nullopt;
     }},
    {"AulatMissing",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       std::filesystem::remove(s.htemp / "AULAT.DBF");
       return std::nullopt;
     }},
    {"SolucDamaged",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       // The table is cut to its first 40 bytes, far short of a whole table.
       s.writeSoluc(standardSoluc({kUsable}).substr(0, 40));
       return std::nullopt;
     }},
    {"DayThatIsNoNumberAfterAGoodRecord",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       std::vector<FieldSpec> fields = standardSolucFields();
       // DIA becomes a two-character text field so that the second record can hold "x". The error
       // comes only after one good record has been read, so a half-done run must still leave
       // nothing behind.
       fields[0] = {"DIA", 'C', 2};
       s.writeSoluc(dbfBytes(DbfLevel::Level7, fields,
                             {kUsable, solucRecord("x", "1", "1", "1A", "MAT", "", "", "")}));
       return std::nullopt;
     }},
    {"DocumentNotWellFormed",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       const std::string text = readFile(s.document);
       // The document is cut just before </materias>, so it ends with elements left unclosed.
       writeFile(s.document, text.substr(0, text.find("</materias>")));
       return std::nullopt;
     }},
    {"DocumentWithAnotherRoot",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       // Well-formed XML, but its root is not centro.
       writeFile(s.document, "<?xml version='1.0'?><horario codigo_interno='1'/>");
       return std::nullopt;
     }},
    {"CentroInANamespace",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       // The root is named centro but lies in a namespace, so it must still be refused.
       writeFile(s.document, "<centro xmlns='urn:otro' codigo_interno='1'/>");
       return std::nullopt;
     }},
    {"DocumentOfOtherContent",
     [](const ImportSetup& s) -> std::optional<dbf::Table> {
       s.writeSoluc(standardSoluc({kUsable}));
       // Semicolon-separated text rather than XML.
       writeFile(s.document, "centro;nombre\n28000001;IES\n");
       return std::nullopt;
     }},
};

class ImportFailure : public ::testing::TestWithParam<FailureCase> {};

// Run first without, then with an earlier result document of the same name.
TEST_P(ImportFailure, EndsTheRunAndLeavesNoResultBehind) {
  const ImportSetup setup;
  // With a zero hold budget a held file fails at once instead of being waited for. The scope
  // covers the whole test.
  const platform::ScopedHoldBudget noWait(std::chrono::milliseconds(0));  // held throughout
  const std::optional<dbf::Table> held = GetParam().prepare(setup);
  const std::string earlier = "<?xml version=\"1.0\"?>\n<centro nombre=\"anterior\"/>\n";

  for (const bool withEarlier : {false, true}) {
    SCOPED_TRACE(withEarlier ? "with an earlier result" : "without an earlier result");
    if (withEarlier) writeFile(setup.result, earlier);
    DialogState state;
    state.ModoIntegrado = true;
    RecordingUi ui;
    ui.choice = setup.document;

    // Every failure reaches the caller as thp::Error. The code stays 0, and even an embedded
    // dialog is neither told that the run finished nor closed.
    EXPECT_THROW(BImportarClick(state, ui, setup.settings()), Error);

    EXPECT_EQ(state.CodigoResultado, 0);
    EXPECT_EQ(ui.events.front(), kReminder);
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), kFinished), 0);
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "close"), 0);
    if (withEarlier) {
      // The earlier result must be unchanged byte for byte, and nothing else, such as a temporary
      // file, may remain beside it.
      EXPECT_EQ(readFile(setup.result), earlier);
      EXPECT_EQ(entriesOf(setup.folder),
                (std::vector<std::string>{"ResultadoHorvalcentro.xml", "centro.xml"}));
    } else {
      EXPECT_EQ(entriesOf(setup.folder), std::vector<std::string>{"centro.xml"});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ImportRun, ImportFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace thp::importer::testing
