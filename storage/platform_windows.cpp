#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.hpp"
#include "base/utf16.hpp"
#include "storage/platform.hpp"
#include "storage/retry.hpp"

namespace thp::platform {
namespace {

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
  return utf16::narrow(text);
}

// The NT status behind the last error of this thread: what tells a file whose
// deletion is pending from one the user may not open, both "access denied".
LONG lastNtStatus() {
  using Function = LONG(WINAPI*)();
  static const auto function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  return function != nullptr ? function() : 0;
}

// Whether a file exists as a plain file that may be written: access to it
// denied is then another program's doing, not the file's own protection.
bool plainWritableFile(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// Whether a call failed because another program holds a file for now: it has
// it open without sharing, has locked a range of it, or has it open while its
// deletion is pending. A move or delete of a file another program has open
// (one pending deletion too) is "access denied" as well, on Windows as under
// Wine: for those, the moved or deleted `files`, denied access to a plain
// writable file counts as a hold. Read right after the failed call.
bool heldByAnother(DWORD code, std::initializer_list<const std::filesystem::path*> files) {
  constexpr LONG kDeletePending = static_cast<LONG>(0xC0000056);
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  if (lastNtStatus() == kDeletePending) return true;
  for (const auto* file : files)
    if (plainWritableFile(*file)) return true;
  return false;
}

// Makes a Win32 call on `files` (which says whether it succeeded) until it
// succeeds or fails for another reason than a hold, or the hold budget has
// passed: the error code of its last failure, or ERROR_SUCCESS.
DWORD callWaitingOutHolds(std::initializer_list<const std::filesystem::path*> files,
                          const std::function<bool()>& call) {
  DWORD code = ERROR_SUCCESS;
  retryWhileHeld([&] {
    if (call()) {
      code = ERROR_SUCCESS;
      return Attempt::Done;
    }
    code = GetLastError();
    return heldByAnother(code, files) ? Attempt::Held : Attempt::Done;
  });
  return code;
}

thread_local DWORD lastOpenError = ERROR_SUCCESS;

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
    const DWORD code = GetLastError();
    if (heldByAnother(code, {})) return std::nullopt;
    throw Error("No se puede abrir " + displayPath(file) + ": " + reason(code));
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

namespace {

// A \\?\C:\… or \\?\UNC\server\… path without its verbatim prefix; none for
// a path without one, or one to something else than a drive or a share.
std::optional<std::wstring> withoutVerbatimPrefix(const std::wstring& text) {
  if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + text.substr(8);
  if (text.rfind(L"\\\\?\\", 0) == 0 && text.size() >= 6 && text[5] == L':') return text.substr(4);
  return std::nullopt;
}

}  // namespace

std::wstring directoryLockName(const std::filesystem::path& directory) {
  const std::wstring path = usablePath(directory).wstring();
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD size =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size == 0 || size >= full.size())
    throw Error("No se puede abrir " + displayPath(directory) + ": " + reason());
  full.resize(size);
  if (auto plain = withoutVerbatimPrefix(full)) full = std::move(*plain);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  std::uint64_t hash = fnv1a64(utf16::narrow(full));
  std::wstring digits(16, L'0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, hash >>= 4)
    *digit = L"0123456789abcdef"[hash & 0xF];
  return L"Local\\TransHorvalPladuna-" + digits;
}

std::optional<FileLock> FileLock::tryAcquireDirectory(const std::filesystem::path& directory) {
  // One mutex per directory of this session: a path may be longer than a
  // name may be, so a hash of it.
  const std::wstring name = directoryLockName(directory);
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
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD code = callWaitingOutHolds({}, [&] {
    handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (code != ERROR_SUCCESS)
    throw Error("No se puede abrir " + displayPath(file) + ": " + reason(code));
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
  const DWORD code = callWaitingOutHolds({&target}, [&] {
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (code != ERROR_SUCCESS) throw Error(failure + reason(code));
}

bool removeFile(const std::filesystem::path& file) noexcept {
  try {
    const DWORD code = callWaitingOutHolds({&file}, [&] { return DeleteFileW(file.c_str()) != 0; });
    return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  } catch (...) {
    return false;
  }
}

std::string localDateTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {};
  wchar_t time[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return utf16::narrow(std::wstring(date) + L" " + time);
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
      return usablePath(std::filesystem::path(value));
    }
    value.resize(size);  // the size needed, with its terminating NUL
  }
}

std::FILE* openFile(const std::filesystem::path& file, const char* mode) {
  // CreateFileW rather than _wfopen, to know whether a failure is a hold.
  const std::string_view asked(mode);
  if (asked.empty() || asked.find_first_of("rwa") != 0) {
    lastOpenError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  const bool reads = asked[0] == 'r' || asked.find('+') != asked.npos;
  const bool writes = asked[0] != 'r' || asked.find('+') != asked.npos;
  const bool appends = asked[0] == 'a';
  // An appending handle has FILE_APPEND_DATA alone, so that every write lands
  // at the end even when two programs append at once.
  const DWORD access = (reads ? GENERIC_READ : 0) | (appends  ? FILE_APPEND_DATA | SYNCHRONIZE
                                                     : writes ? GENERIC_WRITE
                                                              : 0);
  const DWORD disposition = appends ? OPEN_ALWAYS : asked[0] == 'w' ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD code = callWaitingOutHolds({}, [&] {
    handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (code != ERROR_SUCCESS) {
    lastOpenError = code;
    return nullptr;
  }
  const int flags = appends ? _O_APPEND : writes ? 0 : _O_RDONLY;
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    lastOpenError = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) {
    _close(fd);
    lastOpenError = ERROR_NOT_ENOUGH_MEMORY;
  }
  return stream;
}

std::string openFailure() { return reason(lastOpenError); }

std::string errorText(int errnum) {
  if (auto words = errorWords(errnum)) return *words;
  return std::strerror(errnum);
}

std::filesystem::path usablePath(const std::filesystem::path& path) {
  // \\?\ takes a path to the file system as it is, past MAX_PATH; the C
  // library's calls refuse it (std::filesystem's status among them).
  const auto plain = withoutVerbatimPrefix(path.native());
  if (!plain || plain->size() >= MAX_PATH) return path;
  return *plain;
}

std::string displayPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace thp::platform
