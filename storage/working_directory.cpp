/*
 * Decides which directory holds the tables, refuses one that does not exist, takes the
 * per-directory lock for a run, and finds a table file by name without regard to ASCII case. Each
 * failure is reported as a `thp::Error` with a Spanish message that names the directory.
 */
#include "storage/working_directory.hpp"

#include <system_error>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "storage/platform.hpp"

namespace thp {

std::filesystem::path defaultWorkingDirectory() {
  // The environment override is returned as it is, without checking that it exists.
  if (auto configured = platform::environmentPath("TRANSHORVAL_HTEMP")) return *configured;
#ifdef _WIN32
  return std::filesystem::path("C:\\HTEMP");
#else
  std::filesystem::path prefix;
  if (auto wine = platform::environmentPath("WINEPREFIX"))
    prefix = *wine;
  else if (auto home = platform::environmentPath("HOME"))
    prefix = *home / ".wine";
  else
    prefix = ".wine";
  return prefix / "drive_c" / "HTEMP";
#endif
}

std::filesystem::path requireWorkingDirectory(
    const std::optional<std::filesystem::path>& override) {
  // The non-throwing `is_directory` treats a path that cannot be checked, such as one without
  // permission, like a missing one: both give the same message.
  std::filesystem::path directory = override ? *override : defaultWorkingDirectory();
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error))
    throw Error("No existe el directorio de trabajo " + platform::displayPath(directory));
  return directory;
}

platform::FileLock holdWorkingDirectory(const std::filesystem::path& directory) {
  auto lock = platform::FileLock::tryAcquireDirectory(directory);
  // An empty result means another holder has the directory, and that becomes a user-facing error.
  if (!lock)
    throw Error("Otra ejecución de TransHorvalPladuna está trabajando en " +
                platform::displayPath(directory) + "; espere a que termine y vuelva a intentarlo");
  return std::move(*lock);
}

std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& directory,
                                                      std::string_view name) {
  std::error_code error;
  const std::filesystem::path exact = directory / std::string(name);
  // The exact spelling is tried first. On a file system that ignores case, this also succeeds for
  // other spellings and returns the path as it was asked for.
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  std::optional<std::filesystem::path> found;
  const std::string wanted = text::lowerAscii(name);
  // An error while opening or advancing the iterator ends the scan quietly and keeps whatever has
  // been found so far.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (text::lowerAscii(it->path().filename().string()) != wanted) continue;
    if (!it->is_regular_file(error)) continue;
    // When several spellings match, the byte-wise smallest name wins, so the result does not
    // depend on iteration order; for example "SOLUC.DBF" beats "Soluc.dbf" because 'O' sorts
    // before 'o'.
    if (!found || it->path().filename().string() < found->filename().string()) found = it->path();
  }
  return found;
}

}  // namespace thp
