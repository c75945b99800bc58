#pragma once

// What the hostile-input, fault and kill tests share: the command-line tool
// run as a child process (with a write limit, or killed part-way), the state
// of a directory tree byte for byte, files held as other programs hold them,
// exchange documents and SOLUC tables made to measure, and a count of what the
// tests tried. The same on POSIX and on Windows, except where said.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::reliability {

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// How a run of the tool ended.
struct Outcome {
  int exitCode = -1;    // -1 when it did not exit by itself
  bool killed = false;  // ended by kill() (or on POSIX by any signal)
  int signal = 0;       // on POSIX the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
};

struct RunOptions {
  // POSIX only: RLIMIT_FSIZE for the tool, in bytes: a write beyond it fails
  // with EFBIG (SIGXFSZ ignored), as a full disk makes it fail part-way.
  std::optional<std::uint64_t> writeLimit;
  // LC_ALL for the tool on POSIX; a Windows program takes the user's locale.
  std::string locale = "C.UTF-8";
  // How long the tool waits out a file another program holds
  // (TRANSHORVAL_WAIT_MS, in milliseconds): short, so that the tests of files
  // held throughout a run do not wait the whole budget in each case; none for
  // the tool's own budget (3 s).
  std::optional<std::string> holdWaitMs = "50";
};

// A started run of the tool, its standard output and error read through pipes
// (which no write limit touches).
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& arguments, const RunOptions& options = {});

  // Waits for the end of the run.
  Outcome wait();
  // Ends the run at once (SIGKILL, TerminateProcess) and waits for its end.
  Outcome kill();

 private:
  testsupport::Process process_;
};

// Runs the tool to its end.
Outcome runTool(const std::vector<std::string>& arguments, const RunOptions& options = {});

// Every file under a directory by its path relative to it, with its bytes;
// directories appear as "<dir>".
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::filesystem::path& directory);
// The paths whose content differs between two trees, or that only one has.
std::vector<std::string> differences(const Tree& before, const Tree& after);
// The files under a directory whose names are the tool's temporary or
// journal files.
std::vector<std::string> leftovers(const std::filesystem::path& directory);
std::vector<std::string> leftovers(const Tree& tree);

// Another process (tests/reliability/hold_file.cpp) that holds a file or a
// directory until the object goes: in mode "lock" with the exclusive lock the
// tool takes on a table (as the timetabling program holds one), in mode
// "directory" as a run of the tool holds its working directory, and on
// Windows in mode "ACCESS/SHARE" (r or rw; none, read, read-write or
// read-write-delete) opened as a Windows program opens a file. Throws when
// the holder cannot have it.
class FileHolder {
 public:
  FileHolder(const std::string& mode, const std::filesystem::path& path);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // Lets go, and waits until the holder has ended.
  void release();

 private:
  std::optional<testsupport::Process> holder_;
};

// Another process (hold_file again) that holds a file for a while, as a virus
// scanner or a backup agent holds a fresh file, in any mode of FileHolder
// (on Windows "rw/none" is a scanner's), once the file `after` appears when
// given. Watching starts before the constructor returns; the hold ends after
// `length`, or when the object goes.
class TimedHold {
 public:
  TimedHold(const std::string& mode, const std::filesystem::path& path,
            std::chrono::milliseconds length,
            const std::optional<std::filesystem::path>& after = std::nullopt);
  ~TimedHold() = default;
  TimedHold(const TimedHold&) = delete;
  TimedHold& operator=(const TimedHold&) = delete;

  // Ends the hold, or the watch, at once and waits for the holder's end:
  // whether it held the file.
  bool finish();

 private:
  std::optional<testsupport::Process> holder_;
};

// Marks a file or directory so that it cannot be changed; undone by the
// destructor. On Linux the immutable flag (chattr +i), which stops even root;
// on Windows the read-only attribute, which Windows honours for files only
// (for a directory available() is false there). available() is false as well
// where the file system or the process's capabilities do not allow it.
class Immutable {
 public:
  explicit Immutable(std::filesystem::path path);
  ~Immutable();
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool available() const { return set_; }

 private:
  std::filesystem::path path_;
  bool set_ = false;
};

// The size of a generated school.
struct SchoolSize {
  std::size_t subjects = 6, teachers = 4, rooms = 3, groups = 3, slots = 6, assignments = 10;
};

// An exchange document (UTF-8) with every section, whose codes are all
// distinct and whose `variant` changes names and hours, so that two variants
// export to different tables of the same form.
std::string schoolDocument(const SchoolSize& size, int variant = 0);

// Writes a SOLUC table (level 7, composed byte by byte) of `records` entries
// naming the groups, subjects, teachers and rooms of schoolDocument(size).
void writeSoluc(const std::filesystem::path& file, const SchoolSize& size, std::size_t records);

// The tool's executable.
std::string toolPath();

// What a group of tests tried, printed at the end of the test program as
// "reliability: <what> <count>" lines.
void count(const std::string& what, std::size_t n = 1);

}  // namespace thp::reliability
