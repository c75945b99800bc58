#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// The few operating-system calls the core needs, kept in one place so the rest
// stays portable: exclusive file and directory locks, durable writes and
// atomic replacement.
namespace thp::platform {

// An exclusive lock on a file, held for the object's lifetime. On POSIX an
// advisory flock, so two objects of one process exclude each other as well;
// on Windows an open that denies writers and an exclusive LockFileEx on a
// byte range past the end, which two handles of one process cannot both have.
class FileLock {
 public:
  // Returns no lock when another holder has the file; throws thp::Error when
  // the file cannot be opened at all.
  static std::optional<FileLock> tryAcquire(const std::filesystem::path& file);

  // The same for this tool's runs on a directory, so that two runs never work
  // on one directory at once; other programs are not kept out by it. On POSIX
  // a flock on the directory itself, which leaves no file behind; on Windows a
  // named mutex, which excludes other processes.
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

// Opens a file by its path, whatever characters the path holds (on Windows a
// narrow path would go through the ANSI code page); mode as for fopen. Null,
// with errno set, when it cannot be opened.
std::FILE* openFile(const std::filesystem::path& file, const char* mode);

// Whether path names a regular file; an empty path names none.
bool fileExists(const std::filesystem::path& path);

// The value of an environment variable as a path; none when it is not set or
// empty.
std::optional<std::filesystem::path> environmentPath(const char* name);

// A path as UTF-8, for messages.
std::string displayPath(const std::filesystem::path& path);

// A path from UTF-8 text (a command-line argument, for one). On Windows a
// narrow string would be taken in the ANSI code page instead.
inline std::filesystem::path pathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

}  // namespace thp::platform
