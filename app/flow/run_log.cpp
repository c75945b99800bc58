#include "app/flow/run_log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "base/error.hpp"
#include "base/utf8.hpp"
#include "storage/platform.hpp"
#include "storage/retry.hpp"

namespace thp::flow {
namespace {

namespace fs = std::filesystem;

// Line ends a person's editor shows as such: Notepad before Windows 10 knew
// only CRLF.
#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

std::string now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &seconds) != 0) return "?";
#else
  if (localtime_r(&seconds, &local) == nullptr) return "?";
#endif
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "?";
  return text;
}

std::string userName() {
  for (const char* variable : {"USERNAME", "USER", "LOGNAME"})
    if (const auto name = platform::environmentPath(variable)) return platform::displayPath(*name);
#ifndef _WIN32
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
#endif
  return "(desconocido)";
}

// Whoever reads the log later does not know where the run was started from.
fs::path wholePath(const fs::path& path) {
  std::error_code error;
  fs::path whole = path.empty() ? path : fs::absolute(path, error);
  return error ? path : whole;
}

std::string_view endName(RunEnd end) {
  switch (end) {
    case RunEnd::Finished:
      return "finalizado";
    case RunEnd::MissingInput:
      return "falta el archivo de entrada";
    case RunEnd::Refused:
      return "rechazado";
    case RunEnd::Error:
      break;
  }
  return "error";
}

// The report or the error, each line indented, a very long one cut at a
// character's start.
void appendText(std::string& entry, std::string_view text) {
  std::size_t cutBytes = 0;
  if (text.size() > kRunLogTextLimit) {
    std::size_t end = kRunLogTextLimit;
    while (end > 0 && utf8::isContinuation(text[end])) --end;
    cutBytes = text.size() - end;
    text = text.substr(0, end);
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    entry.append("    ").append(line).append(kLineEnd);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (cutBytes > 0)
    entry.append("    … (")
        .append(std::to_string(cutBytes))
        .append(" bytes más, que el registro no guarda)")
        .append(kLineEnd);
}

}  // namespace

std::optional<fs::path> runLogFile() {
  if (const auto off = platform::environmentPath("THP_NO_LOG"); off && off->string() == "1")
    return std::nullopt;
  fs::path base;
#ifdef _WIN32
  const auto local = platform::environmentPath("LOCALAPPDATA");
  if (!local || !local->is_absolute()) return std::nullopt;
  base = *local;
#else
  // A relative XDG_STATE_HOME is ignored: it would put the log wherever the
  // program happened to be started.
  if (const auto state = platform::environmentPath("XDG_STATE_HOME"); state && state->is_absolute())
    base = *state;
  else if (const auto home = platform::environmentPath("HOME"); home && home->is_absolute())
    base = *home / ".local" / "state";
  else
    return std::nullopt;
#endif
  return base / "TransHorvalPladuna" / kRunLogName;
}

RunEnd endOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Error*>(&error))
    if (own->code() == errors::kNotExchangeDocument || own->code() == errors::kResultDocument)
      return RunEnd::Refused;
  return RunEnd::Error;
}

RunRecord::RunRecord(std::string program, std::string direction)
    : started_(now()), program_(std::move(program)), direction_(std::move(direction)) {}

void RunRecord::setDocument(const fs::path& document) { document_ = wholePath(document); }

void RunRecord::setWorkingDirectory(const fs::path& directory) {
  directory_ = wholePath(directory);
}

void RunRecord::write(RunEnd end, std::string_view result, std::string_view text) noexcept {
  if (written_) return;
  written_ = true;
  try {
    std::string entry;
    entry.append("=== ")
        .append(started_)
        .append("  ")
        .append(program_)
        .append(" ")
        .append(direction_)
        .append(kLineEnd);
    entry.append("Usuario: ").append(userName()).append(kLineEnd);
    entry.append("Documento: ")
        .append(document_.empty() ? "(ninguno)" : platform::displayPath(document_))
        .append(kLineEnd);
    entry.append("Directorio de trabajo: ")
        .append(directory_.empty() ? "(ninguno)" : platform::displayPath(directory_))
        .append(kLineEnd);
    entry.append("Resultado: ").append(endName(end)).append("; ").append(result).append(kLineEnd);
    appendText(entry, text);
    entry.append(kLineEnd);
    appendToRunLog(entry);
  } catch (...) {
    // A log that cannot be written must not change how the run ends.
  }
}

bool appendToRunLog(std::string_view entry) noexcept {
  try {
    const auto file = runLogFile();
    if (!file) return false;
    std::error_code error;
    fs::create_directories(file->parent_path(), error);
    const std::uintmax_t size = fs::file_size(*file, error);
    if (!error && size > 0 && size + entry.size() > kRunLogLimit) {
      // Plain calls, no retries: the log must not hold a run up.
      const fs::path older = file->parent_path() / kOlderRunLogName;
      fs::remove(older, error);
      fs::rename(*file, older, error);
      if (error) return false;  // rather than grow without bound
    }
    const platform::ScopedHoldBudget noWait(std::chrono::milliseconds(0));
    platform::UniqueFile out(platform::openFile(*file, "ab"));
    if (!out) return false;
    // Unbuffered: one write of the whole entry, so two runs at once do not
    // mix their lines.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    const bool written = std::fwrite(entry.data(), 1, entry.size(), out.get()) == entry.size();
    return std::fclose(out.release()) == 0 && written;
  } catch (...) {
    return false;
  }
}

}  // namespace thp::flow
