// Replacing several files as one step, and finishing a replacement that a
// killed run left half done.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "base/error.hpp"
#include "storage/replacement_journal.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::journal {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory; `put` and `get` work on files in it by name, and
// `names` returns its entries as a set so a test can compare the whole directory at once, whatever
// the listing order.
class JournalTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& content) {
    testsupport::writeFile(dir_ / name, content);
  }
  std::string get(const std::string& name) { return testsupport::readFile(dir_ / name); }
  std::set<std::string> names() {
    const auto entries = testsupport::entriesOf(dir_);
    return {entries.begin(), entries.end()};
  }
  // Writes text as the journal file that the following `recover` call finds in the directory.
  void journal(const std::string& text) { put(kJournalName, text); }

  testsupport::ScratchDir scratch_;
  // A reference into `scratch_`, so `scratch_` must be declared first: members are initialised in
  // declaration order.
  const fs::path& dir_ = scratch_.path();
};

// The tables `recover` is told about; the stray-file test shows that temporary files of any other
// name stay.
const std::vector<std::string> kNames = {"A.DBF", "B.DBF", "C.DBF"};

TEST_F(JournalTest, ReplacesAllAndLeavesNoJournal) {
  put("A.DBF", "old a");
  put("A.DBF.thp-1.tmp", "new a");
  put("B.DBF.thp-2.tmp", "new b");
  // Each pair is {staged temporary, target}. B has no old version, so on success only the two
  // targets remain and no journal or aside copy is left.
  replaceTogether(dir_, {{dir_ / "A.DBF.thp-1.tmp", dir_ / "A.DBF"},
                         {dir_ / "B.DBF.thp-2.tmp", dir_ / "B.DBF"}});
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "B.DBF"}));
  EXPECT_EQ(get("A.DBF"), "new a");
  EXPECT_EQ(get("B.DBF"), "new b");
}

TEST_F(JournalTest, AFailedReplacementPutsEveryFileBack) {
  put("A.DBF", "old a");
  put("A.DBF.thp-1.tmp", "new a");
  put("B.DBF.thp-2.tmp", "new b");
  put("C.DBF", "old c");
  put("C.DBF.thp-3.tmp", "new c");
  // A directory named D.DBF cannot be replaced by a file, so the fourth move fails after the first
  // three. Undoing restores A and C to their old text, removes B (it had no old version), and
  // drops D's staged file; the directory stays.
  fs::create_directories(dir_ / "D.DBF" / "in-the-way");
  put("D.DBF.thp-4.tmp", "new d");
  EXPECT_THROW(replaceTogether(dir_, {{dir_ / "A.DBF.thp-1.tmp", dir_ / "A.DBF"},
                                      {dir_ / "B.DBF.thp-2.tmp", dir_ / "B.DBF"},
                                      {dir_ / "C.DBF.thp-3.tmp", dir_ / "C.DBF"},
                                      {dir_ / "D.DBF.thp-4.tmp", dir_ / "D.DBF"}}),
               Error);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "C.DBF", "D.DBF"}));
  EXPECT_EQ(get("A.DBF"), "old a");
  EXPECT_EQ(get("C.DBF"), "old c");
}

TEST_F(JournalTest, AForwardJournalIsCompleted) {
  // Killed while replacing: A moved aside, B not yet touched, C already new.
  put("A.DBF.thp-previous.tmp", "old a");
  put("A.DBF.thp-1.tmp", "new a");
  put("B.DBF", "old b");
  put("B.DBF.thp-2.tmp", "new b");
  put("C.DBF", "new c");
  // After the direction line, each line holds a 0 or 1, a temporary and a target, separated by
  // tabs.
  journal(
      "forward\n1\tA.DBF.thp-1.tmp\tA.DBF\n1\tB.DBF.thp-2.tmp\tB.DBF\n0\tC.DBF.thp-3.tmp\tC.DBF\n");
  // Recovery moves A's and B's new versions into place and leaves C alone; A's aside copy and the
  // journal are gone afterwards.
  recover(dir_, kNames);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "B.DBF", "C.DBF"}));
  EXPECT_EQ(get("A.DBF") + get("B.DBF") + get("C.DBF"), "new anew bnew c");
}

// A forward journal whose new version of a table is gone (removed after a
// failure) still never loses that table's only copy.
TEST_F(JournalTest, AForwardJournalNeverRemovesATablesOnlyCopy) {
  put("A.DBF.thp-previous.tmp", "old a");
  put("B.DBF", "new b");
  journal("forward\n1\tA.DBF.thp-1.tmp\tA.DBF\n0\tB.DBF.thp-2.tmp\tB.DBF\n");
  // A's staged version is missing, so the aside copy is the only A there is: recovery puts it back
  // as A.DBF rather than deleting it.
  recover(dir_, kNames);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "B.DBF"}));
  EXPECT_EQ(get("A.DBF"), "old a");
}

TEST_F(JournalTest, ABackwardJournalIsUndone) {
  // Killed while undoing a failed replacement: A new with its old aside, B
  // untouched, C new where there was none before.
  put("A.DBF", "new a");
  put("A.DBF.thp-previous.tmp", "old a");
  put("B.DBF", "old b");
  put("B.DBF.thp-2.tmp", "new b");
  put("C.DBF", "new c");
  journal(
      "backward\n1\tA.DBF.thp-1.tmp\tA.DBF\n1\tB.DBF.thp-2.tmp\tB.DBF\n0\tC.DBF.thp-3.tmp\tC."
      "DBF\n");
  // Undoing puts A's aside copy back, drops B's staged file and removes C, whose line starts with
  // 0, as in the case the comment above describes.
  recover(dir_, kNames);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "B.DBF"}));
  EXPECT_EQ(get("A.DBF") + get("B.DBF"), "old aold b");
}

// Staged files of the listed tables are matched without regard to case (b.dbf), and so is the
// journal's own half-written temporary. A temporary of an unlisted table and a `.bak` file are
// kept.
TEST_F(JournalTest, StrayTemporaryFilesOfTheTablesGoOthersStay) {
  put("A.DBF", "a");
  put("A.DBF.thp-99-1.tmp", "staged");
  put("b.dbf.thp-98-2.tmp", "staged, other case");
  put("TRANSHORVAL.JNL.thp-5-1.tmp", "half a journal");
  put("OTHER.DBF.thp-1-1.tmp", "not ours");
  put("A.DBF.bak", "kept");
  recover(dir_, kNames);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DBF", "OTHER.DBF.thp-1-1.tmp", "A.DBF.bak"}));
}

// In order: empty, an unknown direction, a flag of 2, a path leaving the directory, and a line
// with a missing field. Each must throw before it touches either A.DBF or the journal.
TEST_F(JournalTest, ADamagedJournalIsAnErrorAndChangesNothing) {
  for (const char* text : {"", "sideways\n", "forward\n2\ta\tb\n", "forward\n1\t../x\tA.DBF\n",
                           "forward\n1\tA.tmp\n"}) {
    // Rewritten on every pass so that each case starts from the same files; the checks below
    // require the last pass to have left them unchanged.
    journal(text);
    put("A.DBF", "a");
    EXPECT_THROW(recover(dir_, kNames), Error) << text;
    EXPECT_EQ(get("A.DBF"), "a");
    EXPECT_EQ(get(kJournalName), text);
  }
}

}  // namespace
}  // namespace thp::journal
