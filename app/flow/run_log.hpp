#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The run log: one entry for every run of the dialog or of transhorval, so
// that whoever helps a school can see what happened after the report is gone.
// It lives in the user's own state folder, is plain UTF-8 text, and never
// fails or holds up a run: an entry that cannot be written is dropped.
namespace thp::flow {

inline constexpr const char* kRunLogName = "registro.log";
// The older log kept when the log starts afresh.
inline constexpr const char* kOlderRunLogName = "registro-anterior.log";
// At about this size the log starts afresh, keeping one older file.
inline constexpr std::uintmax_t kRunLogLimit = std::uintmax_t{1} << 20;
// The longest report or error an entry carries; a longer one is cut, saying so.
inline constexpr std::size_t kRunLogTextLimit = std::size_t{256} << 10;

// %LOCALAPPDATA%\TransHorvalPladuna\registro.log on Windows,
// $XDG_STATE_HOME/TransHorvalPladuna/registro.log elsewhere (~/.local/state
// when that is unset). None with THP_NO_LOG=1, or where no such folder is known.
std::optional<std::filesystem::path> runLogFile();

// How a run ended, as the log says it.
enum class RunEnd { Finished, MissingInput, Refused, Error };

// What a thrown error means for a run: a refusal of a document that is not an
// exchange document, or any other error.
RunEnd endOf(const std::exception& error);

// One run's entry, filled in as the run learns its document and directory and
// written once it ends.
class RunRecord {
 public:
  // program: "transhorval" or "TransHorvalPladuna (a mano)"; direction as the
  // program names it ("export", "importar").
  RunRecord(std::string program, std::string direction);

  // Kept as absolute paths.
  void setDocument(const std::filesystem::path& document);
  void setWorkingDirectory(const std::filesystem::path& directory);

  // Appends the entry: how the run ended, its exit code or Transformado value
  // (`result`), and the whole report or the whole error (`text`). Only the
  // first call writes; an entry that cannot be written is dropped.
  void write(RunEnd end, std::string_view result, std::string_view text) noexcept;

 private:
  std::string started_;  // date and time the run began
  std::string program_;
  std::string direction_;
  std::filesystem::path document_;
  std::filesystem::path directory_;
  bool written_ = false;
};

// Appends one whole entry to the log, starting afresh first when it would
// pass kRunLogLimit. False when it could not be written; it never throws.
bool appendToRunLog(std::string_view entry) noexcept;

}  // namespace thp::flow
