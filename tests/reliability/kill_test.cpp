// The command-line tool killed (SIGKILL, TerminateProcess) at random points of
// an export and of an import of a document of a few megabytes, again and
// again. After each kill and the next start of the tool: every table is byte
// for byte the old one or the new one, the six all of one run, no temporary
// file or journal is left, and the result document is absent, the old one, or
// complete. Likewise two runs started at once in one directory never mix
// their work.
//
// The seed of the random delays is printed; THP_KILL_SEED repeats a run.
#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "export/interrupted_export.hpp"
#include "formats/timetable_tables.hpp"
#include "formats/xml/exchange_document.hpp"
#include "storage/replacement_journal.hpp"
#include "tests/reliability/reliability_support.hpp"

namespace thp::reliability {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 60;
const SchoolSize kSchool{2000, 800, 300, 400, 30, 30000};
constexpr std::size_t kSolucRecords = 30000;  // a result document of about 4 MB

std::mt19937 randomDelays() {
  std::random_device device;
  const char* given = std::getenv("THP_KILL_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::stoul(given)) : device();
  std::cout << "THP_KILL_SEED=" << seed << '\n';
  return std::mt19937(seed);
}

// A moment of a run, seen from outside: an entry of a directory appearing
// (created or moved there), whose name is `name` or, for a prefix, starts so.
struct Moment {
  std::string name;
  bool prefix = false;
};

bool matches(const Moment& moment, const std::string& name) {
  return moment.prefix ? name.rfind(moment.name, 0) == 0 : name == moment.name;
}

// Waits for a moment of a run in one directory: through inotify on Linux,
// through ReadDirectoryChangesW on Windows.
class Watch {
 public:
  explicit Watch(const fs::path& directory);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Returns once the moment comes, or after `patience` without it (a run that
  // ended before it or failed).
  void waitFor(const Moment& moment, std::chrono::milliseconds patience);

 private:
#ifdef _WIN32
  void arm();
  HANDLE directory_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
  alignas(DWORD) char buffer_[16384];
#else
  int fd_ = -1;
#endif
};

#ifdef _WIN32

Watch::Watch(const fs::path& directory) {
  directory_ =
      CreateFileW(directory.c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (directory_ != INVALID_HANDLE_VALUE) arm();
}

Watch::~Watch() {
  if (directory_ != INVALID_HANDLE_VALUE) {
    DWORD ignored = 0;
    if (CancelIoEx(directory_, &overlapped_) || GetLastError() != ERROR_NOT_FOUND)
      GetOverlappedResult(directory_, &overlapped_, &ignored, TRUE);
    CloseHandle(directory_);
  }
  if (event_ != nullptr) CloseHandle(event_);
}

void Watch::arm() {
  ResetEvent(event_);
  overlapped_ = {};
  overlapped_.hEvent = event_;
  if (!ReadDirectoryChangesW(directory_, buffer_, sizeof buffer_, FALSE,
                             FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped_, nullptr)) {
    CloseHandle(directory_);
    directory_ = INVALID_HANDLE_VALUE;
  }
}

void Watch::waitFor(const Moment& moment, std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  while (directory_ != INVALID_HANDLE_VALUE && Clock::now() < end) {
    if (WaitForSingleObject(event_, 50) != WAIT_OBJECT_0) continue;
    DWORD got = 0;
    const bool read = GetOverlappedResult(directory_, &overlapped_, &got, FALSE);
    bool found = false;
    for (DWORD at = 0; read && got > 0 && !found;) {
      const auto* event = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      if (event->Action == FILE_ACTION_ADDED || event->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        const std::wstring wide(event->FileName, event->FileNameLength / sizeof(WCHAR));
        found = matches(moment, fs::path(wide).string());
      }
      if (event->NextEntryOffset == 0) break;
      at += event->NextEntryOffset;
    }
    arm();
    if (found) return;
  }
}

#else

Watch::Watch(const fs::path& directory) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ >= 0) inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO);
}

Watch::~Watch() {
  if (fd_ >= 0) close(fd_);
}

void Watch::waitFor(const Moment& moment, std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  alignas(inotify_event) char buffer[8192];
  while (fd_ >= 0 && Clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (matches(moment, event->len > 0 ? event->name : "")) return;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

#endif

// One kill: half the time after a random delay of up to a little more than a
// whole run, else right at one of the given moments, picked at random.
Outcome killPartWay(const std::vector<std::string>& arguments, std::mt19937& random,
                    Clock::duration fullRun, const fs::path& watched,
                    const std::vector<Moment>& moments) {
  Watch watch(watched);
  ToolProcess tool(arguments);
  if (std::bernoulli_distribution(0.5)(random)) {
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(fullRun * 6 / 5);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, limit.count())(random)));
  } else {
    const auto pick = std::uniform_int_distribution<std::size_t>(0, moments.size() - 1)(random);
    watch.waitFor(moments[pick], std::chrono::seconds(60));
  }
  return tool.kill();
}

Clock::duration timeOf(const std::vector<std::string>& arguments) {
  const auto start = Clock::now();
  const Outcome outcome = runTool(arguments);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  return Clock::now() - start;
}

Tree tablesIn(const fs::path& directory) {
  Tree tables = snapshot(directory);
  tables.erase("SOLUC.DBF");
  return tables;
}

void copyTables(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(to))
    if (entry.path().filename() != "SOLUC.DBF") fs::remove_all(entry.path());
  for (const auto& name : tables::exportedFileNames()) fs::copy_file(from / name, to / name);
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& d : {htemp_, oldTables_, newTables_}) fs::create_directories(d);
    writeFile(oldDocument_, schoolDocument(kSchool, 0));
    writeFile(newDocument_, schoolDocument(kSchool, 1));
    // Both versions of the six tables, made now so that they carry today's
    // date as the killed runs do.
    ASSERT_EQ(runTool({"export", oldDocument_.string(), "--dir", oldTables_.string()}).exitCode, 0);
    ASSERT_EQ(runTool({"export", newDocument_.string(), "--dir", newTables_.string()}).exitCode, 0);
    oldSet_ = snapshot(oldTables_);
    newSet_ = snapshot(newTables_);
    ASSERT_EQ(oldSet_.size(), 6u);
    for (const auto& [name, bytes] : oldSet_)
      ASSERT_TRUE(bytes != newSet_[name]) << name << " is the same in both versions";
  }

  ScratchDir scratch_{"thp-kill"};
  const fs::path folder_ = scratch_.path();
  const fs::path htemp_ = folder_ / "HTEMP";
  const fs::path oldTables_ = folder_ / "antiguas";
  const fs::path newTables_ = folder_ / "nuevas";
  const fs::path oldDocument_ = folder_ / "antiguo.xml";
  const fs::path newDocument_ = folder_ / "nuevo.xml";
  Tree oldSet_, newSet_;
};

TEST_F(KillTest, AKilledExportLeavesTheOldTablesOrTheNewOnes) {
  std::mt19937 random = randomDelays();
  writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 100);  // for the import that starts next
  const std::vector<std::string> exportNew = {"export", newDocument_.string(), "--dir",
                                              htemp_.string()};
  const auto fullRun = timeOf(exportNew);
  // The journal being written, the journal in place, a table moved aside.
  std::vector<Moment> exportMoments = {{std::string(journal::kJournalName) + ".thp-", true},
                                       {journal::kJournalName}};
  for (const auto& name : tables::exportedFileNames())
    exportMoments.push_back({name + ".thp-previous.tmp"});
  std::map<std::string, int> seen;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    copyTables(oldTables_, htemp_);
    const Outcome outcome = killPartWay(exportNew, random, fullRun, htemp_, exportMoments);
    const bool journalLeft = fs::exists(htemp_ / journal::kJournalName);

    // The next start of the tool: the recovery every run begins with, either
    // called as the tool calls it or through a real run that only reads.
    if (kill % 2 == 0) {
      exporter::recoverInterruptedExport(htemp_);
    } else {
      const Outcome next = runTool({"import", oldDocument_.string(), "--dir", htemp_.string()});
      ASSERT_EQ(next.exitCode, 0) << next.err;
      fs::remove(folder_ / "ResultadoHorvalantiguo.xml");
    }

    const Tree after = tablesIn(htemp_);
    ASSERT_EQ(leftovers(after), std::vector<std::string>{});
    const bool isOld = after == oldSet_;
    const bool isNew = after == newSet_;
    if (!isOld && !isNew) {
      for (const auto& [name, bytes] : after)
        ADD_FAILURE() << name << ": "
                      << (bytes == oldSet_[name]   ? "old"
                          : bytes == newSet_[name] ? "new"
                                                   : "neither");
      FAIL() << "the tables are not one run's set";
    }
    ++seen[std::string(isNew ? "new" : "old") + (journalLeft ? ", journal completed" : "") +
           (outcome.killed ? "" : ", run ended first")];
    count("export kills survived");
  }
  for (const auto& [what, n] : seen) std::cout << "  " << n << " kills: " << what << '\n';
}

// The result document with its export date blanked, which differs by the
// second the run began.
std::string withoutTimestamp(std::string xml) {
  const std::string attribute = "fecha_exportacion=\"";
  const std::size_t start = xml.find(attribute);
  if (start == std::string::npos) return xml;
  const std::size_t value = start + attribute.size();
  const std::size_t end = xml.find('"', value);
  if (end != std::string::npos) xml.erase(value, end - value);
  return xml;
}

TEST_F(KillTest, AKilledImportLeavesNoResultTheOldOneOrACompleteOne) {
  std::mt19937 random = randomDelays();
  writeSoluc(htemp_ / "SOLUC.DBF", kSchool, kSolucRecords);
  copyTables(newTables_, htemp_);
  const Tree tablesBefore = snapshot(htemp_);
  const fs::path result = folder_ / "ResultadoHorvalnuevo.xml";
  const std::vector<std::string> importNew = {"import", newDocument_.string(), "--dir",
                                              htemp_.string()};
  const auto fullRun = timeOf(importNew);
  const std::string complete = withoutTimestamp(readFile(result));
  const std::string earlier = "<?xml version=\"1.0\"?>\n<centro/>\n";  // what an older run left
  // The new result begun, and moved into place.
  const std::vector<Moment> importMoments = {{result.filename().string() + ".thp-", true},
                                             {result.filename().string()}};

  std::map<std::string, int> seen;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const bool hadEarlier = kill % 2 == 0;
    if (hadEarlier)
      writeFile(result, earlier);
    else
      fs::remove(result);
    const Outcome outcome = killPartWay(importNew, random, fullRun, folder_, importMoments);

    std::string state;
    if (!fs::exists(result)) {
      EXPECT_FALSE(hadEarlier) << "the earlier result document is gone";
      state = "absent";
    } else if (readFile(result) == earlier) {
      EXPECT_TRUE(hadEarlier);
      state = "the earlier one";
    } else {
      // Complete: what an uninterrupted run writes, and readable to its end.
      ASSERT_EQ(withoutTimestamp(readFile(result)), complete);
      const xml::SectionQuery entries{{"centro", "solucion_horario", "dsolucion"}, {"casig"}};
      EXPECT_EQ(xml::ExchangeDocument::read(result, {entries}, {}).section(0).size(),
                kSolucRecords);
      state = "complete";
    }
    EXPECT_EQ(snapshot(htemp_), tablesBefore) << "an import changed the working directory";

    // The next run finds no temporary file of the killed one once it is done.
    const Outcome next = runTool(importNew);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
    ++seen[state + (outcome.killed ? "" : ", run ended first")];
    count("import kills survived");
  }
  for (const auto& [what, n] : seen) std::cout << "  " << n << " kills: " << what << '\n';
}

// Two runs started at once in one working directory, as when the tool is
// opened twice: the later is refused while the earlier works, and neither
// disturbs the other's tables.
TEST_F(KillTest, TwoRunsAtOnceInOneDirectoryNeverMixTheirWork) {
  std::mt19937 random = randomDelays();
  writeSoluc(htemp_ / "SOLUC.DBF", kSchool, 100);
  const std::vector<std::string> exportNew = {"export", newDocument_.string(), "--dir",
                                              htemp_.string()};
  const std::vector<std::vector<std::string>> others = {
      {"export", oldDocument_.string(), "--dir", htemp_.string()},
      {"import", oldDocument_.string(), "--dir", htemp_.string()}};
  const auto fullRun = timeOf(exportNew);
  const auto refused = [](const Outcome& o) {
    return o.exitCode == 1 &&
           o.err.find("Otra ejecución de TransHorvalPladuna está trabajando en") !=
               std::string::npos;
  };

  std::map<std::string, int> seen;
  for (int round = 0; round < kKills / 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    copyTables(oldTables_, htemp_);
    const bool secondExports = round % 2 == 0;
    ToolProcess first(exportNew);
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(fullRun);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, limit.count())(random)));
    ToolProcess second(others[secondExports ? 0 : 1]);
    const Outcome secondEnd = second.wait();
    const Outcome firstEnd = first.wait();

    // Each run finished, or was refused for the other.
    for (const Outcome* o : {&firstEnd, &secondEnd})
      ASSERT_TRUE(o->exitCode == 0 || refused(*o)) << o->exitCode << ' ' << o->err;
    ASSERT_FALSE(refused(firstEnd) && refused(secondEnd));
    const Tree after = tablesIn(htemp_);
    ASSERT_EQ(leftovers(after), std::vector<std::string>{});
    if (secondExports && secondEnd.exitCode == 0 && firstEnd.exitCode == 0)
      EXPECT_TRUE(after == oldSet_ || after == newSet_) << "the tables are not one run's set";
    else if (firstEnd.exitCode == 0)
      EXPECT_TRUE(after == newSet_) << "the finished export's tables are not in place";
    else
      EXPECT_TRUE(after == oldSet_) << "a refused export changed the tables";
    fs::remove(folder_ / "ResultadoHorvalantiguo.xml");
    ++seen[std::string(secondExports ? "export" : "import") + " beside an export: " +
           (refused(firstEnd)    ? "the first refused"
            : refused(secondEnd) ? "the second refused"
                                 : "both finished")];
    count("runs started beside another");
  }
  for (const auto& [what, n] : seen) std::cout << "  " << n << " rounds: " << what << '\n';
}

}  // namespace
}  // namespace thp::reliability
