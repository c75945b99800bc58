// hold_file MODE PATH: holds a file or directory as another program would,
// says "held" on a line of its standard output once it does, and lets go when
// its standard input closes. The reliability tests start it beside the tool.
//
// MODE is
//   lock       the exclusive lock the tool itself takes on a table it uses
//   directory  the lock a run of the tool holds on its working directory
// and, on Windows only, ACCESS/SHARE: an open with that access (r or rw) that
// shares with other opens only what SHARE names (none, read, read-write or
// read-write-delete), as a Windows program holds a table it has open.
//
// On failure it says "failed: <reason>" and exits with 1.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "formats/error.hpp"
#include "storage/platform.hpp"

namespace {

void waitForTheEndOfInput() {
#ifdef _WIN32
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
#else
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
#endif
}

int failed(const std::string& reason) {
  std::printf("failed: %s\n", reason.c_str());
  std::fflush(stdout);
  return 1;
}

#ifdef _WIN32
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
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return failed("usage: hold_file MODE PATH");
  const std::string mode = argv[1];
  const std::filesystem::path path = thp::platform::pathFromUtf8(argv[2]);
  try {
    std::optional<thp::platform::FileLock> lock;
#ifdef _WIN32
    HANDLE handle = nullptr;
#endif
    if (mode == "lock") {
      lock = thp::platform::FileLock::tryAcquire(path);
      if (!lock) return failed("already locked");
    } else if (mode == "directory") {
      lock = thp::platform::FileLock::tryAcquireDirectory(path);
      if (!lock) return failed("already locked");
    } else {
#ifdef _WIN32
      const auto opened = openShared(path, mode);
      if (std::holds_alternative<DWORD>(opened))
        return failed("error " + std::to_string(std::get<DWORD>(opened)));
      handle = std::get<HANDLE>(opened);
#else
      return failed("unknown mode " + mode);
#endif
    }
    std::printf("held\n");
    std::fflush(stdout);
    waitForTheEndOfInput();
#ifdef _WIN32
    if (handle != nullptr) CloseHandle(handle);
#endif
  } catch (const thp::Error& error) {
    return failed(error.what());
  }
  return 0;
}
