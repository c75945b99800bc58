#pragma once

// The terminal as the command-line tool sees it: its arguments and its two
// output streams, in UTF-8 on every platform.
#include <memory>
#include <string>
#include <vector>

namespace thp::cli {

// The arguments after the program's name, as UTF-8. On Windows they are
// taken from the wide command line: argv is in the ANSI code page.
std::vector<std::string> argumentsOf(int argc, char** argv);

// While it lives, std::cout and std::cerr take UTF-8 text and show it right:
// on Windows a console window gets it through the wide console API, and
// anything else (a file, a pipe) the UTF-8 bytes as they are, with "\n" line
// ends as on Linux. Elsewhere it changes nothing.
class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace thp::cli
