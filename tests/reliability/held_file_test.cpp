// Files that another program holds for a moment, as virus scanners, indexers
// and backup agents hold a freshly written file: a run waits each out and
// finishes with a whole new set of tables; a hold during the replacement or
// during its undo never leaves a mixed set; a hold far longer than the tool
// waits stops the run within seconds, with everything as it was. These run
// on the tool's own wait (3 s).
//
// On POSIX only locks hold a file (the tool's own, and record locks, as a
// Windows program's LockFileEx under Wine); on Windows an open that shares
// nothing, as a scanner's, holds it against every open, move and delete.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.hpp"

namespace thp::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const SchoolSize kSchool{30, 20, 10, 10, 30, 300};

#ifdef _WIN32
constexpr const char* kScanner = "rw/none";  // a scanner's open: nothing shared
#else
constexpr const char* kScanner = "record";  // all a Linux program sees of a Windows one
#endif

RunOptions realWait() {
  RunOptions options;
  options.holdWaitMs = std::nullopt;
  return options;
}

class HeldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(htemp_);
    writeFile(document_, schoolDocument(kSchool, 0));
    writeFile(changed_, schoolDocument(kSchool, 1));
    writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 200);
    ASSERT_EQ(run("export", document_).exitCode, 0);
    ASSERT_EQ(run("import", document_).exitCode, 0);
    writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 400);  // the next import writes more
    ASSERT_EQ(run("export", changed_).exitCode, 0);
    newSet_ = snapshot(htemp_);
    ASSERT_EQ(run("export", document_).exitCode, 0);
    oldSet_ = snapshot(htemp_);
  }

  Outcome run(const std::string& command, const fs::path& document,
              const RunOptions& options = realWait()) {
    return runTool({command, document.string(), "--dir", htemp_.string()}, options);
  }

  // Runs the tool and says how long it took, for the log.
  Outcome timed(const std::string& what, const std::string& command, const fs::path& document,
                const RunOptions& options = realWait()) {
    const auto start = Clock::now();
    Outcome outcome = run(command, document, options);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::cout << "held file: " << what << ": exit " << outcome.exitCode << " in " << ms.count()
              << " ms\n";
    lastRun_ = ms;
    return outcome;
  }

  ScratchDir scratch_{"thp-held"};
  const fs::path folder_ = scratch_.path();
  const fs::path htemp_ = folder_ / "HTEMP";
  const fs::path document_ = folder_ / "centro.xml";
  const fs::path changed_ = folder_ / "nuevo.xml";
  const fs::path result_ = folder_ / "ResultadoHorvalcentro.xml";
  Tree oldSet_, newSet_;
  std::chrono::milliseconds lastRun_{};
};

TEST_F(HeldFile, AHoldOfAMomentIsWaitedOut) {
  struct Case {
    const char* command;
    const char* mode;
    fs::path held;
    std::optional<fs::path> after;  // the hold starts when this appears
  };
  std::vector<Case> cases = {
      {"export", kScanner, htemp_ / "PROFT.DBF", std::nullopt},
      {"export", "lock", htemp_ / "ASIGT.DBF", std::nullopt},
      {"import", kScanner, htemp_ / "SOLUC.DBF", std::nullopt},
      {"import", "lock", htemp_ / "GRUPOST.DBF", std::nullopt},
  };
#ifdef _WIN32
  const std::vector<Case> windows = {
      {"export", kScanner, changed_, std::nullopt},
      {"export", kScanner, htemp_ / "TRANSHORVAL.JNL", htemp_ / "TRANSHORVAL.JNL"},
      {"export", kScanner, htemp_ / "ASIGT.DBF", htemp_ / "TRANSHORVAL.JNL"},
      {"import", kScanner, document_, std::nullopt},
      {"import", kScanner, result_, std::nullopt},
  };
  cases.insert(cases.end(), windows.begin(), windows.end());
#endif
  std::size_t records = 400;
  for (const Case& c : cases) {
    const bool exporting = std::string(c.command) == "export";
    if (!exporting) writeSoluc(htemp_ / "SOLUC.DBF", kSchool, ++records);  // a new result
    const std::string what = std::string(c.command) + ", " + c.mode + " 1 s on " +
                             c.held.filename().string() +
                             (c.after ? " once " + c.after->filename().string() + " appears" : "");
    SCOPED_TRACE(what);
    const Tree before = snapshot(folder_);
    TimedHold hold(c.mode, c.held, 1000ms, c.after);
    const Outcome outcome = timed(what, c.command, exporting ? changed_ : document_);
    // A triggered hold may come after the run has passed its cue.
    const bool held = hold.finish();
    if (!c.after) {
      EXPECT_TRUE(held);
    }
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
    if (exporting) {
      EXPECT_EQ(snapshot(htemp_), newSet_);
      ASSERT_EQ(run("export", document_).exitCode, 0);
    } else {
      EXPECT_EQ(differences(before, snapshot(folder_)),
                std::vector<std::string>{"~" + result_.filename().string()});
      writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 400);
    }
    count("holds waited out");
  }
}

TEST_F(HeldFile, AHoldFarLongerThanTheWaitStopsTheRunWithinSecondsAndChangesNothing) {
  struct Case {
    const char* command;
    const char* mode;
    const char* table;
    const char* said;
  };
  std::vector<Case> cases = {
      {"export", kScanner, "PROFT.DBF", "está en uso por otro programa"},
      {"import", kScanner, "SOLUC.DBF", "está en uso por otro programa"},
  };
#ifdef _WIN32
  // Read and shared for reading: it can be read, not moved.
  cases.push_back({"export", "r/read", "ASIGT.DBF", "No se puede reemplazar "});
#endif
  for (const Case& c : cases) {
    const std::string what = std::string(c.command) + ", " + c.mode + " 60 s on " + c.table;
    SCOPED_TRACE(what);
    const Tree before = snapshot(folder_);
    TimedHold hold(c.mode, htemp_ / c.table, 60s);
    const std::string command = c.command;
    const Outcome outcome = timed(what, command, command == "export" ? changed_ : document_);
    const std::vector<std::string> leftBehind = leftovers(folder_);
    hold.finish();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find((htemp_ / c.table).string()), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_LT(lastRun_, 15s);
    EXPECT_EQ(leftBehind, std::vector<std::string>{});
    EXPECT_EQ(differences(before, snapshot(folder_)), std::vector<std::string>{});
    count("long holds");
  }
}

// Another run of the tool in the directory is no passing hold: it is refused
// at once, however long the tool would wait out a file.
TEST_F(HeldFile, AnotherRunIsRefusedAtOnce) {
  RunOptions longWait;
  longWait.holdWaitMs = "30000";
  const Tree before = snapshot(folder_);
  const FileHolder otherRun("directory", htemp_);
  for (const char* command : {"export", "import"}) {
    SCOPED_TRACE(command);
    const Outcome outcome = timed(std::string(command) + " while another run holds the directory",
                                  command, document_, longWait);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("Otra ejecución de TransHorvalPladuna está trabajando en"),
              std::string::npos)
        << outcome.err;
    EXPECT_LT(lastRun_, 10s);
  }
  EXPECT_EQ(differences(before, snapshot(folder_)), std::vector<std::string>{});
}

// The replacement moves each old table aside and its new version into
// place: a file held meanwhile, or while a failed replacement is put back,
// is waited out, and the tables are the new set or the old one, never both.
TEST_F(HeldFile, HoldsDuringTheReplacementOrItsUndoNeverLeaveAMixedSet) {
#ifndef _WIN32
  GTEST_SKIP() << "on POSIX no hold keeps a file from being moved or replaced";
#else
  const fs::path journal = htemp_ / "TRANSHORVAL.JNL";
  const fs::path asignomtAside = htemp_ / "ASIGNOMT.DBF.thp-previous.tmp";
  {
    SCOPED_TRACE("the old ASIGT and the new ASIGNOMT, 1.5 s each");
    TimedHold oldTable(kScanner, htemp_ / "ASIGT.DBF", 1500ms, journal);
    TimedHold newTable(kScanner, htemp_ / "ASIGNOMT.DBF", 1500ms, asignomtAside);
    const Outcome outcome = timed(
        "export, rw/none 1.5 s on the old ASIGT once the journal "
        "appears and on the new ASIGNOMT once the old one is aside",
        "export", changed_);
    // A run may be through before a holder sees its cue: whole either way.
    oldTable.finish();
    newTable.finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(snapshot(htemp_), newSet_);
    ASSERT_EQ(run("export", document_).exitCode, 0);
  }
  {
    SCOPED_TRACE("ASIGT cannot be moved; the new ASIGNOMT held 6 s during the undo");
    const Tree before = snapshot(folder_);
    TimedHold stuck("r/read", htemp_ / "ASIGT.DBF", 60s);
    TimedHold newTable(kScanner, htemp_ / "ASIGNOMT.DBF", 6000ms, asignomtAside);
    const Outcome outcome = timed(
        "export, ASIGT held r/read 60 s, the new ASIGNOMT held "
        "rw/none 6 s once the old one is aside",
        "export", changed_);
    EXPECT_TRUE(newTable.finish());
    stuck.finish();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("No se puede reemplazar " + (htemp_ / "ASIGT.DBF").string()),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("no están completas"), std::string::npos) << outcome.err;
    EXPECT_EQ(differences(before, snapshot(folder_)), std::vector<std::string>{});
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("an undo that cannot finish in its time is finished by the next run");
    RunOptions shortWait;
    shortWait.holdWaitMs = "200";  // and 2 s for the undo
    TimedHold stuck("r/read", htemp_ / "ASIGT.DBF", 60s);
    TimedHold newTable(kScanner, htemp_ / "ASIGNOMT.DBF", 8000ms, asignomtAside);
    const Outcome outcome = timed(
        "export with a wait of 0.2 s, ASIGT held r/read, the new "
        "ASIGNOMT held rw/none 8 s once the old one is aside",
        "export", changed_, shortWait);
    EXPECT_TRUE(newTable.finish());
    stuck.finish();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("Las tablas de " + htemp_.string() +
                               " aún no están completas: la próxima ejecución de "
                               "TransHorvalPladuna terminará de dejarlas como estaban."),
              std::string::npos)
        << outcome.err;
    // Only what the next run needs to put them back is left.
    EXPECT_EQ(leftovers(htemp_),
              (std::vector<std::string>{"ASIGNOMT.DBF.thp-previous.tmp", "TRANSHORVAL.JNL"}));
    ASSERT_EQ(run("import", document_).exitCode, 0);
    EXPECT_EQ(snapshot(htemp_), oldSet_);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
#endif
}

// On Windows a file deleted while another program has it open (sharing its
// deletion) keeps its name until that program closes it: the old table set
// aside by one run, and met by the next right after, which must never take
// it for one it set aside itself.
TEST_F(HeldFile, AFileWhoseDeletionIsPendingIsWaitedOut) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX removes a file's name at once";
#else
  {
    TimedHold hold("r/read-write-delete", htemp_ / "PROFT.DBF", 1500ms);
    ASSERT_EQ(timed("export, PROFT held r/read-write-delete 1.5 s", "export", changed_).exitCode,
              0);
    const Outcome outcome =
        timed("export right after, the old PROFT pending deletion", "export", document_);
    EXPECT_TRUE(hold.finish());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(snapshot(htemp_), oldSet_);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
  {
    // Held far longer: the next run stops before it touches a table, and the
    // lingering old table is never taken for one it set aside itself.
    TimedHold hold("r/read-write-delete", htemp_ / "PROFT.DBF", 60s);
    ASSERT_EQ(timed("export, PROFT held r/read-write-delete 60 s", "export", changed_).exitCode, 0);
    const Outcome outcome =
        timed("export right after, the old PROFT pending deletion for 60 s", "export", document_);
    hold.finish();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("No se puede reemplazar " + (htemp_ / "PROFT.DBF").string() +
                               ": otro programa tiene abierta todavía una versión anterior"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(snapshot(htemp_), newSet_);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
#endif
}

}  // namespace
}  // namespace thp::reliability
