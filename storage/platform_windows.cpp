#include <windows.h>

#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "formats/error.hpp"
#include "storage/platform.hpp"

namespace thp::platform {
namespace {

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

// The system's text for an error code, in the user's language, as UTF-8.
std::string reason(DWORD code = GetLastError()) {
  wchar_t buffer[512] = {};
  const DWORD size =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, size);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return utf8FromWide(text);
}

// A byte range no file reaches: locking it excludes other lockers without
// keeping anyone from reading the file's content.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& file) {
  // Readers may share the file; writers may not. Opens that share reading do
  // not exclude each other, so holders also lock a byte range beyond the end,
  // which only one handle at a time can have.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return std::nullopt;
    throw Error("No se puede abrir " + displayPath(file) + ": " + reason());
  }
  OVERLAPPED range{};
  range.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::nullopt;
    throw Error("No se puede bloquear " + displayPath(file) + ": " + reason(code));
  }
  FileLock lock;
  lock.handle_ = handle;
  return lock;
}

std::optional<FileLock> FileLock::tryAcquireDirectory(const std::filesystem::path& directory) {
  // One mutex per directory of this session, named after its full path in
  // lower case: the path may be longer than a name may be, so its hash.
  std::error_code error;
  std::wstring path = std::filesystem::weakly_canonical(directory, error).wstring();
  if (error) throw Error("No se puede abrir " + displayPath(directory) + ": " + error.message());
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  const std::wstring name =
      L"Local\\TransHorvalPladuna-" + std::to_wstring(std::hash<std::wstring>{}(path));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr)
    throw Error("No se puede bloquear " + displayPath(directory) + ": " + reason());
  // An abandoned mutex belonged to a run that ended without letting go: ours now.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return std::nullopt;
  }
  FileLock lock;
  lock.handle_ = mutex;
  lock.mutex_ = true;
  return lock;
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_), mutex_(other.mutex_) {
  other.handle_ = nullptr;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    mutex_ = other.mutex_;
    other.handle_ = nullptr;
  }
  return *this;
}

void FileLock::release() noexcept {
  if (handle_ == nullptr) return;
  if (mutex_) {
    ReleaseMutex(static_cast<HANDLE>(handle_));
  } else {
    OVERLAPPED range{};
    range.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &range);
  }
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

void syncFile(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw Error("No se puede abrir " + displayPath(file) + ": " + reason());
  const BOOL ok = FlushFileBuffers(handle);
  CloseHandle(handle);
  if (!ok) throw Error("No se puede escribir en " + displayPath(file) + ": " + reason());
}

void syncDirectory(const std::filesystem::path&) {}

void replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 const std::filesystem::path& named) {
  const std::string failure =
      "No se puede reemplazar " + displayPath(named.empty() ? target : named) + ": ";
  // Windows refuses to replace a read-only file; Wine replaces it. Refuse it
  // here too, so a file the user protected stays as it was on both. Both let
  // a read-only file be moved, which would take a protected table out of the
  // way of its new version (and leave it behind, since it cannot be deleted):
  // a read-only source is refused as well.
  for (const auto* file : {&target, &source}) {
    const DWORD attributes = GetFileAttributesW(file->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      throw Error(failure + reason());
    }
  }
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw Error(failure + reason());
}

std::string localDateTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {};
  wchar_t time[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return utf8FromWide(std::wstring(date) + L" " + time);
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
  // The wide environment: the C library's narrow one is in the ANSI code page.
  const std::wstring wideName = std::filesystem::path(name).wstring();
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD size =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) return std::nullopt;  // not set, or empty
    if (size < value.size()) {
      value.resize(size);
      return std::filesystem::path(value);
    }
    value.resize(size);  // the size needed, with its terminating NUL
  }
}

std::FILE* openFile(const std::filesystem::path& file, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(file.c_str(), wideMode.c_str());
}

std::string displayPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace thp::platform
