#pragma once

// Child processes and the environment for tests, on POSIX and on Windows: a
// program started with its arguments as they are (no shell), its standard
// output and error read through pipes, waited for or killed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace thp::testsupport {

// How a child process ended.
struct ProcessOutcome {
  int exitCode = -1;    // -1 when it did not exit by itself
  bool killed = false;  // ended by kill(), or by a signal
  int signal = 0;       // on POSIX, the signal that ended it
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Variables to set (a value) or to remove (none) in the child's copy of
  // this process's environment.
  std::map<std::string, std::optional<std::string>> environment;
  // POSIX only: RLIMIT_FSIZE for the child, in bytes (SIGXFSZ ignored), so a
  // write beyond it fails as on a full disk.
  std::optional<std::uint64_t> writeLimit;
  // Text for the child's standard input, which is then closed; without it
  // the child's standard input stays open until wait() or kill() (a child
  // may wait for its end).
  std::optional<std::string> input;
};

class Process {
 public:
  Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
          const ProcessOptions& options = {});
  ~Process();  // kills the child if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads one line of the child's standard output (without its end), before
  // the rest is read by wait(); empty at its end.
  std::string readLine();
  // Closes the child's standard input, reads its output to the end and waits.
  ProcessOutcome wait();
  // Ends the child at once (SIGKILL, TerminateProcess) and waits.
  ProcessOutcome kill();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

ProcessOutcome runProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {});

// Sets (or with nullptr removes) a variable of this process's environment;
// the value is UTF-8.
void setEnvironment(const char* name, const char* value);

// Whether the tool can run in a Spanish locale here: on POSIX when es_ES.UTF-8
// is installed; Windows always has its own.
bool spanishLocaleAvailable();

}  // namespace thp::testsupport
