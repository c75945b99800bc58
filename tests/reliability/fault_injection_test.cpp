// Faults injected into the write paths of the real command-line tool: a disk
// that fills part-way through a write (a file size limit on the process), a
// working directory that is missing or cannot be written, a table that cannot
// be replaced or that another program holds, a result document's folder that
// cannot be written. After each: the tool says which file, exits with 1, and
// every table, the result document and the documents are byte for byte as
// before, with no temporary file or journal left.
//
// On Windows the same where Windows has the fault (a read-only file stands
// for an immutable one), and a table that a Windows program holds open with
// each share mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/platform.hpp"
#include "tests/reliability/reliability_support.hpp"

namespace thp::reliability {
namespace {

namespace fs = std::filesystem;

const SchoolSize kSchool{30, 20, 10, 10, 30, 300};
const char* const kTables[] = {"ASIGNOMT.DBF", "PROFT.DBF",      "AULAT.DBF",
                               "GRUPOST.DBF",  "DIASHORAST.DBF", "ASIGT.DBF"};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(htemp_);
    writeFile(document_, schoolDocument(kSchool, 0));
    writeFile(changed_, schoolDocument(kSchool, 1));
    ASSERT_EQ(exportDocument(document_).exitCode, 0);
    writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 200);
    ASSERT_EQ(importDocument(document_).exitCode, 0);
    writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 400);  // the next import writes more
  }

  Outcome exportDocument(const fs::path& document, const RunOptions& options = {}) {
    return runTool({"export", document.string(), "--dir", htemp_.string()}, options);
  }
  Outcome importDocument(const fs::path& document, const RunOptions& options = {}) {
    return runTool({"import", document.string(), "--dir", htemp_.string()}, options);
  }

  // Runs the tool under a fault and checks that it failed naming `named`
  // (and saying `reason`), and that nothing changed.
  void expectNothingChanged(const std::function<Outcome()>& run, const fs::path& named,
                            const std::string& reason, int exitCode = 1) {
    const Tree before = snapshot(folder_);
    const Outcome outcome = run();
    EXPECT_EQ(outcome.exitCode, exitCode) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find(named.string()), std::string::npos) << outcome.err;
    EXPECT_NE((outcome.err + outcome.out).find(reason), std::string::npos) << outcome.err;
    // The file named is one the user knows, never a temporary one.
    EXPECT_EQ(outcome.err.find(".thp-"), std::string::npos) << outcome.err;
    const Tree after = snapshot(folder_);
    EXPECT_EQ(differences(before, after), std::vector<std::string>{});
    EXPECT_EQ(leftovers(after), std::vector<std::string>{});
    count("faults injected");
  }

  ScratchDir scratch_{"thp-faults"};
  const fs::path folder_ = scratch_.path();
  const fs::path htemp_ = folder_ / "HTEMP";
  const fs::path document_ = folder_ / "centro.xml";
  const fs::path changed_ = folder_ / "nuevo.xml";
  const fs::path result_ = folder_ / "ResultadoHorvalcentro.xml";
};

// The sizes the new tables of `document` have, from an export elsewhere.
std::vector<std::uint64_t> newTableSizes(const fs::path& document, const fs::path& scratch) {
  fs::create_directories(scratch);
  const Outcome outcome = runTool({"export", document.string(), "--dir", scratch.string()});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  std::vector<std::uint64_t> sizes;
  for (const char* table : kTables) sizes.push_back(fs::file_size(scratch / table));
  return sizes;
}

#ifdef _WIN32
constexpr const char* kNoWriteLimit =
    "Windows has no limit on the size of a process's files (RLIMIT_FSIZE) to stand for a full "
    "disk";
#endif

TEST_F(FaultInjection, ADiskThatFillsDuringAnExportChangesNoTable) {
#ifdef _WIN32
  GTEST_SKIP() << kNoWriteLimit;
#endif
  const auto sizes = newTableSizes(changed_, folder_ / "referencia");
  fs::remove_all(folder_ / "referencia");
  // Limits inside the headers, inside the records and one byte short of each
  // table, so that each table in turn is the one whose write fails.
  std::set<std::uint64_t> limits = {0, 1, 67, 68, 300, 1000};
  for (const std::uint64_t size : sizes) {
    limits.insert(size - 1);
    limits.insert(size / 2);
  }
  const std::uint64_t largest = *std::max_element(sizes.begin(), sizes.end());
  for (const std::uint64_t limit : limits) {
    if (limit >= largest) continue;
    SCOPED_TRACE("limit " + std::to_string(limit));
    expectNothingChanged([&] { return exportDocument(changed_, {limit}); }, htemp_,
                         "No se puede escribir en " + htemp_.string() + "/");
  }
  // With room for the largest table the same run goes through.
  const Outcome outcome = exportDocument(changed_, {largest});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
}

TEST_F(FaultInjection, ADiskThatFillsDuringAnImportKeepsTheEarlierResult) {
#ifdef _WIN32
  GTEST_SKIP() << kNoWriteLimit;
#endif
  const std::uint64_t size = fs::file_size(result_);
  for (const std::uint64_t limit :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{100}, size / 2, size - 1, size}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    expectNothingChanged([&] { return importDocument(document_, {limit}); }, result_,
                         "No se puede escribir ");
  }
}

TEST_F(FaultInjection, AMissingWorkingDirectoryIsNamedAndNothingIsCreated) {
  writeFile(folder_ / "archivo", "no es un directorio");
  const fs::path missing = folder_ / "archivo" / "HTEMP";
  expectNothingChanged(
      [&] {
        return runTool({"export", changed_.string(), "--dir", missing.string()});
      },
      missing, "No existe el directorio de trabajo");
  // The import finds no SOLUC there: its missing input.
  const Tree before = snapshot(folder_);
  const Outcome outcome = runTool({"import", document_.string(), "--dir", missing.string()});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err, "No existe archivo XML o Solución.\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(differences(before, snapshot(folder_)), std::vector<std::string>{});
  count("faults injected");
}

#ifdef _WIN32
constexpr const char* kNoUnwritableFolder =
    "Windows has no immutable folders: the read-only attribute does not stop files being "
    "created in a folder, and Wine does not enforce access control lists";
#endif

TEST_F(FaultInjection, AWorkingDirectoryThatCannotBeWrittenKeepsItsTables) {
#ifdef _WIN32
  GTEST_SKIP() << kNoUnwritableFolder;
#endif
  const Immutable locked(htemp_);
  if (!locked.available()) GTEST_SKIP() << "no immutable directories here";
  expectNothingChanged([&] { return exportDocument(changed_); }, htemp_,
                       "No se puede escribir en ");
}

TEST_F(FaultInjection, ATableThatCannotBeReplacedPutsBackTheOthers) {
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    const Immutable locked(htemp_ / table);
    if (!locked.available()) GTEST_SKIP() << "no immutable files here";
    expectNothingChanged([&] { return exportDocument(changed_); }, htemp_ / table,
                         "No se puede reemplazar " + (htemp_ / table).string() + ": ");
  }
}

// Held with the tool's own lock, or with a record lock on the whole file (as
// Wine shows a Windows program's LockFileEx to Linux programs).
TEST_F(FaultInjection, ATableHeldByAnotherProgramStopsTheExport) {
  for (const char* mode : {"lock", "record"})
    for (const char* table : kTables) {
      SCOPED_TRACE(std::string(mode) + " " + table);
      const FileHolder holder(mode, htemp_ / table);
      expectNothingChanged([&] { return exportDocument(changed_); }, htemp_ / table,
                           "está en uso por otro programa");
    }
}

TEST_F(FaultInjection, ATableHeldByAnotherProgramStopsTheImport) {
  for (const char* mode : {"lock", "record"})
    for (const char* table :
         {"SOLUC.DBF", "GRUPOST.DBF", "PROFT.DBF", "AULAT.DBF", "ASIGNOMT.DBF", "ASIGT.DBF"}) {
      SCOPED_TRACE(std::string(mode) + " " + table);
      const FileHolder holder(mode, htemp_ / table);
      expectNothingChanged([&] { return importDocument(document_); }, htemp_ / table,
                           "está en uso por otro programa");
    }
}

// A table that a Windows program has open, with each access and share mode.
// Where the mode keeps the tool from opening the table, the run stops as for
// a locked table; an open that only reads and shares reading lets the import
// read, and the export then fails at the replacement and puts every table
// back; with deletion shared too the export goes through, and the old table
// lingers under a temporary name until its holder closes it. Whichever: the
// tables are the old set or the new one, and the result document the earlier
// one or a complete one.
TEST_F(FaultInjection, ATableOpenInAWindowsProgramStopsTheRunOrLetsItThroughWhole) {
#ifndef _WIN32
  GTEST_SKIP() << "share modes are Windows' own; on POSIX the tests of a locked table stand for "
                  "a table held open";
#else
  enum class Result { InUse, NotReplaced, Done };
  struct Case {
    const char* mode;  // hold_file's ACCESS/SHARE
    Result exported;
    Result imported;
  };
  const Case cases[] = {
      {"rw/none", Result::InUse, Result::InUse},
      {"rw/read", Result::InUse, Result::InUse},
      {"rw/read-write", Result::InUse, Result::InUse},
      {"rw/read-write-delete", Result::InUse, Result::InUse},
      {"r/none", Result::InUse, Result::InUse},
      {"r/read", Result::NotReplaced, Result::Done},
      {"r/read-write", Result::NotReplaced, Result::Done},
      {"r/read-write-delete", Result::Done, Result::Done},
  };
  const auto withoutTimestamp = [](std::string xml) {
    const std::string attribute = "fecha_exportacion=\"";
    const std::size_t value = xml.find(attribute) + attribute.size();
    return xml.erase(value, xml.find('"', value) - value);
  };
  ASSERT_EQ(importDocument(document_).exitCode, 0);
  const std::string result = withoutTimestamp(readFile(result_));
  const Tree oldSet = snapshot(htemp_);
  ASSERT_EQ(exportDocument(changed_).exitCode, 0);
  const Tree newSet = snapshot(htemp_);
  ASSERT_EQ(exportDocument(document_).exitCode, 0);
  ASSERT_EQ(snapshot(htemp_), oldSet);

  // Runs the tool while `table` is held, and checks the outcome once the
  // holder has closed it.
  const auto check = [&](const Case& c, const char* table, bool exporting) {
    SCOPED_TRACE(std::string(c.mode) + " " + table + (exporting ? " export" : " import"));
    const Tree before = snapshot(folder_);
    const Result expected = exporting ? c.exported : c.imported;
    FileHolder holder(c.mode, htemp_ / table);
    const Outcome outcome = exporting ? exportDocument(changed_) : importDocument(document_);
    const std::vector<std::string> heldLeftovers = leftovers(htemp_);
    holder.release();
    const Tree after = snapshot(folder_);
    EXPECT_EQ(leftovers(after), std::vector<std::string>{});
    if (expected != Result::Done) {
      EXPECT_EQ(outcome.exitCode, 1) << outcome.out << outcome.err;
      EXPECT_NE(outcome.err.find((htemp_ / table).string()), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find(expected == Result::InUse ? "está en uso por otro programa"
                                                           : "No se puede reemplazar "),
                std::string::npos)
          << outcome.err;
      EXPECT_EQ(differences(before, after), std::vector<std::string>{});
      EXPECT_EQ(heldLeftovers, std::vector<std::string>{});
    } else if (exporting) {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      EXPECT_EQ(snapshot(htemp_), newSet);
      // The old table, deleted while held, goes when its holder closes it.
      for (const std::string& name : heldLeftovers)
        EXPECT_EQ(name, std::string(table) + ".thp-previous.tmp");
      ASSERT_EQ(exportDocument(document_).exitCode, 0);
    } else {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      std::vector<std::string> changed = differences(before, after);
      std::erase(changed, "~" + result_.filename().string());  // unless in the same second
      EXPECT_EQ(changed, std::vector<std::string>{});
      EXPECT_EQ(withoutTimestamp(readFile(result_)), result);
      EXPECT_EQ(heldLeftovers, std::vector<std::string>{});
    }
    count("tables held open by a Windows program");
  };
  for (const Case& c : cases) {
    for (const char* table : kTables) check(c, table, true);
    for (const char* table :
         {"SOLUC.DBF", "GRUPOST.DBF", "PROFT.DBF", "AULAT.DBF", "ASIGNOMT.DBF", "ASIGT.DBF"})
      check(c, table, false);
  }
#endif
}

TEST_F(FaultInjection, AWorkingDirectoryHeldByAnotherRunStopsBothRuns) {
  const FileHolder holder("directory", htemp_);  // as a run of the tool holds it
  const std::string reason = "Otra ejecución de TransHorvalPladuna está trabajando en";
  expectNothingChanged([&] { return exportDocument(changed_); }, htemp_, reason);
  expectNothingChanged([&] { return importDocument(document_); }, htemp_, reason);
}

TEST_F(FaultInjection, AResultFolderThatCannotBeWrittenKeepsTheEarlierResult) {
#ifdef _WIN32
  GTEST_SKIP() << kNoUnwritableFolder;
#endif
  const Immutable locked(folder_);
  if (!locked.available()) GTEST_SKIP() << "no immutable directories here";
  expectNothingChanged([&] { return importDocument(document_); }, result_, "No se puede escribir ");
}

TEST_F(FaultInjection, AResultDocumentThatCannotBeReplacedIsKept) {
  const Immutable locked(result_);
  if (!locked.available()) GTEST_SKIP() << "no immutable files here";
  expectNothingChanged([&] { return importDocument(document_); }, result_,
                       "No se puede reemplazar ");
}

// The lock the tool takes on a table excludes another holder of it, in
// another process and in the same one (on Windows a shared open alone would
// not: hence the byte range locked past the end of the file).
TEST_F(FaultInjection, TwoLocksOnOneTableExcludeEachOther) {
  const fs::path table = htemp_ / "PROFT.DBF";
  {
    FileHolder holder("lock", table);
    EXPECT_FALSE(platform::FileLock::tryAcquire(table));
    EXPECT_THROW(FileHolder("lock", table), std::runtime_error);
    holder.release();
    auto ours = platform::FileLock::tryAcquire(table);
    ASSERT_TRUE(ours);
    EXPECT_FALSE(platform::FileLock::tryAcquire(table));
    EXPECT_THROW(FileHolder("lock", table), std::runtime_error);
  }
  EXPECT_NO_THROW(FileHolder("lock", table));
}

TEST_F(FaultInjection, ADamagedJournalStopsTheRunsAndIsKept) {
  writeFile(htemp_ / "TRANSHORVAL.JNL", "forward\n1\t../../etc/passwd\tASIGT.DBF\n");
  writeFile(htemp_ / "ASIGT.DBF.thp-previous.tmp", "la tabla de antes");
  const fs::path journal = htemp_ / "TRANSHORVAL.JNL";
  const Tree before = snapshot(folder_);
  for (const bool exporting : {true, false}) {
    SCOPED_TRACE(exporting ? "export" : "import");
    const Outcome outcome = exporting ? exportDocument(changed_) : importDocument(document_);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("El diario " + journal.string() +
                               " está dañado; revise las tablas de ese directorio\n"),
              std::string::npos)
        << outcome.err;
    // What to do: which files to look at, and that the tables are kept.
    for (const char* said :
         {"No se ha cambiado ninguna tabla", "ASIGNOMT.DBF", "ASIGT.DBF", "transhorval show",
          "ASIGT.DBF.thp-previous.tmp", "borre TRANSHORVAL.JNL"})
      EXPECT_NE(outcome.err.find(said), std::string::npos) << said << "\n" << outcome.err;
    EXPECT_EQ(differences(before, snapshot(folder_)), std::vector<std::string>{});
    count("faults injected");
  }
}

}  // namespace
}  // namespace thp::reliability
