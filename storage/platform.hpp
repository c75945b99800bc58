#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The few operating-system calls the core needs, kept in one place so the rest
// stays portable: exclusive file and directory locks, durable writes and
// atomic replacement.
namespace thp::platform {

// An exclusive lock on a file, held for the object's lifetime. On POSIX an
// advisory flock, so two objects of one process exclude each other as well,
// and the file counts as held while another process has a record lock
// (fcntl) on it, which is how Wine shows a Windows program's LockFileEx; on
// Windows an open that denies writers and an exclusive LockFileEx on a byte
// range past the end, which two handles of one process cannot both have.
class FileLock {
 public:
  // Returns no lock when another holder has the file; throws thp::Error when
  // the file cannot be opened at all.
  static std::optional<FileLock> tryAcquire(const std::filesystem::path& file);

  // The same, waiting out a holder that lets go within the hold budget
  // (storage/retry.hpp).
  static std::optional<FileLock> acquire(const std::filesystem::path& file);

  // The same for this tool's runs on a directory, so that two runs never work
  // on one directory at once; other programs are not kept out by it. On POSIX
  // a flock on the directory itself, which leaves no file behind; on Windows a
  // named mutex, named by directoryLockName(), which excludes other
  // processes. Never waited for: another run is no passing hold.
  static std::optional<FileLock> tryAcquireDirectory(const std::filesystem::path& directory);

  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock() = default;
  void release() noexcept;
#ifdef _WIN32
  void* handle_ = nullptr;
  bool mutex_ = false;  // the handle is a directory's mutex, owned until released
#else
  int fd_ = -1;
#endif
};

// On Windows every call below that opens, moves or deletes a file waits out
// another program holding it for a moment (storage/retry.hpp).

// Flushes a file's data to the storage device.
void syncFile(const std::filesystem::path& file);

// Flushes a directory entry change (rename, create) to the storage device; a
// no-op where the platform has no such call.
void syncDirectory(const std::filesystem::path& directory);

// Moves source onto target, replacing target atomically where it exists.
// Throws thp::Error on failure, naming `named` (the target when empty): the
// file the user knows, where target is only a temporary name. On Windows a
// read-only source or target is refused, as a file that cannot be replaced.
void replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 const std::filesystem::path& named = {});

// The current local date in the user's short date format, one blank, and the
// time in the user's long time format (UTF-8).
std::string localDateTimeNow();

// Removes a file; true when it is gone (or was never there).
bool removeFile(const std::filesystem::path& file) noexcept;

// Opens a file by its path, whatever characters the path holds (on Windows a
// narrow path would go through the ANSI code page); mode "rb", "r+b", "wb",
// "w+b" or "ab", as for fopen. Null when it cannot be opened; openFailure()
// then says why.
std::FILE* openFile(const std::filesystem::path& file, const char* mode);

// Closes a stream when its owner goes, so that no error path leaves it open.
struct CloseFile {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using UniqueFile = std::unique_ptr<std::FILE, CloseFile>;

// Everything left to read in a stream; none when reading fails.
std::optional<std::string> readRest(std::FILE* stream);

// Why the last openFile() of this thread that failed did, in the system's
// words (Spanish).
std::string openFailure();

// The system's text for an errno value, in Spanish whatever the user's
// locale, as every other message of the tool.
std::string errorText(int errnum);

// The tool's Spanish words for the errno values a run meets (glibc's own
// Spanish texts); none for the others.
std::optional<std::string> errorWords(int errnum);

// FNV-1a, 64 bits: a hash that every build of the tool computes alike.
std::uint64_t fnv1a64(std::string_view bytes);

#ifdef _WIN32
// The name of the mutex that keeps two runs out of one directory: a hash of
// the directory's full path without regard to letter case (C:\HTEMP,
// c:/htemp/ and \\?\C:\HTEMP are one directory), the same for every build.
std::wstring directoryLockName(const std::filesystem::path& directory);
#endif

// A path as the user wrote it, made usable by every call: on Windows a
// \\?\C:\… or \\?\UNC\server\share\… path loses its prefix (which the C
// library's calls refuse) where the rest is short enough for Windows without
// it. Elsewhere the path as it is.
std::filesystem::path usablePath(const std::filesystem::path& path);

// Whether path names a regular file; an empty path names none.
bool fileExists(const std::filesystem::path& path);

// The value of an environment variable as a path, made usable; none when it
// is not set or empty.
std::optional<std::filesystem::path> environmentPath(const char* name);

// A path as UTF-8, for messages.
std::string displayPath(const std::filesystem::path& path);

// A path from UTF-8 text (a command-line argument, for one), made usable. On
// Windows a narrow string would be taken in the ANSI code page instead.
inline std::filesystem::path pathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
  return usablePath(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
#else
  return std::filesystem::path(utf8);
#endif
}

}  // namespace thp::platform
