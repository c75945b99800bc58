#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/error.hpp"
#include "storage/platform.hpp"

namespace thp::platform {
namespace {

std::string reason() { return errorText(errno); }

// Whether another process holds a record lock (fcntl) anywhere in the file:
// a Windows program under Wine that locks a range of it, for one.
bool recordLockedByOther(int fd) {
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;  // to the end, and beyond
  return ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

// Opens a file or directory and takes an exclusive flock on it without
// waiting: the descriptor, or -1 when another holder has it.
int lockExclusively(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw Error("No se puede abrir " + displayPath(path) + ": " + reason());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return -1;
    errno = error;
    throw Error("No se puede bloquear " + displayPath(path) + ": " + reason());
  }
  return fd;
}

thread_local int lastOpenError = 0;

}  // namespace

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& file) {
  const int fd = lockExclusively(file, O_RDONLY);
  if (fd < 0) return std::nullopt;
  if (recordLockedByOther(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  FileLock lock;
  lock.fd_ = fd;
  return lock;
}

std::optional<FileLock> FileLock::tryAcquireDirectory(const std::filesystem::path& directory) {
  const int fd = lockExclusively(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return std::nullopt;
  FileLock lock;
  lock.fd_ = fd;
  return lock;
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::release() noexcept {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  fd_ = -1;
}

void syncFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("No se puede abrir " + displayPath(file) + ": " + reason());
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) {
    errno = error;
    throw Error("No se puede escribir en " + displayPath(file) + ": " + reason());
  }
}

void syncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: some file systems refuse fsync on directories
  ::close(fd);
}

void replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 const std::filesystem::path& named) {
  if (std::rename(source.c_str(), target.c_str()) != 0)
    throw Error("No se puede reemplazar " + displayPath(named.empty() ? target : named) + ": " +
                reason());
}

bool removeFile(const std::filesystem::path& file) noexcept {
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

std::string localDateTimeNow() {
  // The user's LC_TIME formats, through a locale object of its own so the
  // program's global locale stays as it is.
  locale_t user = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr))
    user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string format =
      std::string(nl_langinfo_l(D_FMT, user)) + " " + nl_langinfo_l(T_FMT, user);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[256];
  const std::size_t size = strftime_l(buffer, sizeof buffer, format.c_str(), &local, user);
  freelocale(user);
  return std::string(buffer, size);
}

std::FILE* openFile(const std::filesystem::path& file, const char* mode) {
  std::FILE* stream = std::fopen(file.c_str(), mode);
  if (stream == nullptr) lastOpenError = errno;
  return stream;
}

std::string openFailure() { return errorText(lastOpenError); }

std::string errorText(int errnum) {
  if (auto words = errorWords(errnum)) return *words;
  // Any other error in glibc's Spanish (Debian's libc-l10n), where the
  // machine has a Spanish locale.
  static const locale_t spanish = [] {
    for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "es_ES"})
      if (const locale_t found =
              newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr)))
        return found;
    return static_cast<locale_t>(nullptr);
  }();
  if (spanish != static_cast<locale_t>(nullptr)) return strerror_l(errnum, spanish);
  return std::strerror(errnum);
}

std::filesystem::path usablePath(const std::filesystem::path& path) { return path; }

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::string displayPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace thp::platform
