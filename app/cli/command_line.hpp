#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace thp::cli {

enum class Command { Help, Version, Export, Check, Import, Show };

struct Invocation {
  Command command = Command::Help;
  std::filesystem::path document;  // the exchange document; for show, the table
  std::optional<std::filesystem::path> directory;
  bool json = false;  // the report as one JSON document on standard output
  bool csv = false;   // show: the table as CSV
};

// Whether the command is a run of the export or the import (which the run
// log records), rather than help or a look at a table.
bool isRun(Command command);

// The command's word as the user types it ("export"); empty for help and version.
std::string_view commandWord(Command command);

// Whether the arguments ask for a JSON report, read before they are checked so
// that even a usage error is reported as JSON.
bool asksForJson(const std::vector<std::string>& arguments);

// Exit codes of the command-line tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitMissingInput = 2;
inline constexpr int kExitUsage = 64;

// Reads the arguments after the program name; options may come before the
// command or after it. Throws UsageError.
Invocation parseArguments(const std::vector<std::string>& arguments);

// Arguments the tool does not take; the message says which (UTF-8, Spanish).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string usageText();

}  // namespace thp::cli
