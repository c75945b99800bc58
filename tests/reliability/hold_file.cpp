// hold_file MODE PATH [MILLISECONDS [AFTER]]: holds a file or directory as
// another program would. The reliability tests start it beside the tool.
//
// With PATH alone it says "held" on a line of its standard output once it
// holds it, and lets go when its standard input closes. With MILLISECONDS it
// holds it for that long, as a virus scanner or a backup agent holds a fresh
// file for a moment, then says "released" and ends: first it says "waiting"
// and watches every millisecond for the file AFTER to appear, when given,
// then takes PATH as soon as it can (it may be between two names), says
// "held" and holds it. Its standard input closing ends the watch or the hold.
//
// MODE is
//   lock       the exclusive lock the tool itself takes on a table it uses
//   directory  the lock a run of the tool holds on its working directory
//   record     a record lock on the whole file, as a program under Wine holds
//              a range of it with LockFileEx (fcntl on POSIX, LockFileEx on
//              Windows)
// and, on Windows only, ACCESS/SHARE: an open with that access (r or rw) that
// shares with other opens only what SHARE names (none, read, read-write or
// read-write-delete), as a Windows program holds a table it has open.
//
// On failure it says "failed: <reason>" and exits with 1.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "storage/platform.hpp"

namespace {

using namespace std::chrono_literals;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int failed(const std::string& reason) {
  say("failed: " + reason);
  return 1;
}

#ifdef _WIN32

void waitForTheEndOfInput() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
}

// Whether standard input, a pipe, has closed; other inputs never close.
bool inputClosed() {
  DWORD available = 0;
  return !PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr) &&
         GetLastError() == ERROR_BROKEN_PIPE;
}

bool appeared(const std::filesystem::path& file) {
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What holds the file: a handle, closed when the hold ends.
class Hold {
 public:
  explicit Hold(HANDLE handle) : handle_(handle) {}
  ~Hold() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Hold(Hold&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Hold& operator=(Hold&&) = delete;

 private:
  HANDLE handle_;
};

// An open of the file with the given access and share mode, or the error code.
std::variant<HANDLE, DWORD> openShared(const std::filesystem::path& file, const std::string& mode) {
  const std::map<std::string, DWORD> accesses = {{"r", GENERIC_READ},
                                                 {"rw", GENERIC_READ | GENERIC_WRITE}};
  const std::map<std::string, DWORD> shares = {
      {"none", 0},
      {"read", FILE_SHARE_READ},
      {"read-write", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read-write-delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}};
  const std::size_t slash = mode.find('/');
  const auto access = accesses.find(mode.substr(0, slash));
  const auto share = shares.find(slash == std::string::npos ? "" : mode.substr(slash + 1));
  if (access == accesses.end() || share == shares.end()) return DWORD{ERROR_INVALID_PARAMETER};
  const HANDLE handle = CreateFileW(file.c_str(), access->second, share->second, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  return handle;
}

std::variant<HANDLE, DWORD> lockRecords(const std::filesystem::path& file) {
  const auto opened = openShared(file, "rw/read-write-delete");
  if (std::holds_alternative<DWORD>(opened)) return opened;
  OVERLAPPED whole{};
  if (!LockFileEx(std::get<HANDLE>(opened), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  MAXDWORD, MAXDWORD, &whole)) {
    const DWORD code = GetLastError();
    CloseHandle(std::get<HANDLE>(opened));
    return code;
  }
  return opened;
}

// Takes the hold of a Windows program's modes: the error code when it cannot.
std::variant<Hold, std::string> holdAsAProgram(const std::filesystem::path& file,
                                               const std::string& mode) {
  const auto opened = mode == "record" ? lockRecords(file) : openShared(file, mode);
  if (std::holds_alternative<DWORD>(opened))
    return "error " + std::to_string(std::get<DWORD>(opened));
  return Hold(std::get<HANDLE>(opened));
}

#else

void waitForTheEndOfInput() {
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

bool inputClosed() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  char byte;
  return ::poll(&in, 1, 0) > 0 && ::read(STDIN_FILENO, &byte, 1) <= 0;
}

bool appeared(const std::filesystem::path& file) {
  struct stat status;
  return ::stat(file.c_str(), &status) == 0;
}

class Hold {
 public:
  explicit Hold(int fd) : fd_(fd) {}
  ~Hold() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the record lock
  }
  Hold(Hold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Hold& operator=(Hold&&) = delete;

 private:
  int fd_;
};

std::variant<Hold, std::string> holdAsAProgram(const std::filesystem::path& file,
                                               const std::string& mode) {
  if (mode != "record") return "unknown mode " + mode;
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return "cannot open";
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &whole) != 0) {
    ::close(fd);
    return "already locked";
  }
  return Hold(fd);
}

#endif

// Whatever holds the path in the given mode, until it goes.
using Holder = std::variant<thp::platform::FileLock, Hold>;

// Takes the hold: none, with the reason, when it cannot.
std::variant<Holder, std::string> take(const std::string& mode, const std::filesystem::path& path) {
  if (mode == "lock" || mode == "directory") {
    auto lock = mode == "lock" ? thp::platform::FileLock::tryAcquire(path)
                               : thp::platform::FileLock::tryAcquireDirectory(path);
    if (!lock) return std::string("already locked");
    return Holder(std::move(*lock));
  }
  auto held = holdAsAProgram(path, mode);
  if (std::holds_alternative<std::string>(held)) return std::get<std::string>(held);
  return Holder(std::move(std::get<Hold>(held)));
}

// A hold for a time, once `after` appears when given.
int holdForAWhile(const std::string& mode, const std::filesystem::path& path,
                  std::chrono::milliseconds length,
                  const std::optional<std::filesystem::path>& after) {
  if (after) {
    say("waiting");
    while (!appeared(*after)) {
      if (inputClosed()) return failed("never appeared: " + after->string());
      std::this_thread::sleep_for(1ms);
    }
  }
  // The file may be between two names for a moment: take it as soon as it can be.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    auto taken = take(mode, path);
    if (std::holds_alternative<Holder>(taken)) {
      say("held");
      const auto end = std::chrono::steady_clock::now() + length;
      while (std::chrono::steady_clock::now() < end && !inputClosed())
        std::this_thread::sleep_for(1ms);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return failed(std::get<std::string>(taken));
    std::this_thread::sleep_for(1ms);
  }
  say("released");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return failed("usage: hold_file MODE PATH [MILLISECONDS [AFTER]]");
  const std::string mode = argv[1];
  const std::filesystem::path path = thp::platform::pathFromUtf8(argv[2]);
  try {
    if (argc >= 4) {
      std::optional<std::filesystem::path> after;
      if (argc == 5) after = thp::platform::pathFromUtf8(argv[4]);
      return holdForAWhile(mode, path, std::chrono::milliseconds(std::stol(argv[3])), after);
    }
    auto taken = take(mode, path);
    if (std::holds_alternative<std::string>(taken)) return failed(std::get<std::string>(taken));
    say("held");
    waitForTheEndOfInput();
  } catch (const std::exception& error) {
    return failed(error.what());
  }
  return 0;
}
