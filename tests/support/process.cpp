/*
 * Runs a child program with its standard input, output and error on pipes: fork and execve on
 * POSIX, CreateProcessW on Windows. Both sit behind one Process whose Impl holds the pipe ends,
 * the child and the output gathered so far. The constructor starts the child and, when input is
 * given, writes it and closes the input pipe. readLine takes standard output line by line through
 * outText. wait or kill then close the input, read both pipes and collect the exit status;
 * whatever readLine left unread stays at the front of the output. The destructor kills a child
 * that was not waited for.
 */
#include "tests/support/process.hpp"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "base/utf16.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// childEnvironment walks this to copy the parent's variables.
extern char** environ;
#endif

namespace thp::testsupport {
namespace {

// The next line (without its end, a CR before the LF included) of what
// `pending` holds and readSome(buffer, size) then gives; at the end of the
// output, whatever is left. readSome returns 0 at the end.
template <class ReadSome>
std::string takeLine(std::string& pending, ReadSome readSome) {
  for (;;) {
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      // Stripping only a CR that ends the line keeps Windows line ends from showing in the
      // returned text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char buffer[256];
    const std::size_t got = readSome(buffer, sizeof buffer);
    // Once the output has ended, every further call returns an empty string.
    if (got == 0) return std::exchange(pending, std::string());
    pending.append(buffer, got);
  }
}

}  // namespace

#ifndef _WIN32

namespace {

[[noreturn]] void systemError(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Parent entries whose name the options mention are dropped, matched with case. Options with a
// value are then appended, so an option without one removes the variable.
std::vector<std::string> childEnvironment(const ProcessOptions& options) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (options.environment.count(text.substr(0, text.find('='))) == 0) result.push_back(text);
  }
  for (const auto& [name, value] : options.environment)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

// The pointers point into the strings, so the vector of strings must stay alive and unchanged
// until execve. They are built before fork, so the child itself only calls setrlimit, dup2 and
// execve.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Safe to call twice: the descriptor becomes -1 after closing.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct Process::Impl {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
  std::string outText, errText;

  // Reads both pipes to their ends.
  void drain() {
    // Both pipes are polled so that a child filling one while the other is read cannot stall. A
    // pipe closed below gets fd -1, which poll skips.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        systemError("poll");
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          texts[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    // drain has closed both, so the fields are cleared to keep the destructor from closing them
    // again.
    out = err = -1;
  }

  ProcessOutcome finish() {
    // The input closes first so a child reading it sees end-of-file. Both pipes are drained before
    // waitpid, so a child blocked on a full pipe can still finish.
    closeFd(in);
    drain();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) systemError("waitpid");
    pid = -1;
    ProcessOutcome outcome;
    // exitCode is set only for a normal exit; a signal sets signal and killed instead.
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
      outcome.killed = true;
    }
    outcome.out = std::move(outText);
    outcome.err = std::move(errText);
    return outcome;
  }
};

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options)
    : impl_(std::make_unique<Impl>()) {
  // The program path is argv[0] and execve's path, used as given with no PATH search.
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = childEnvironment(options);
  std::vector<char*> argvPointers = pointersTo(argv);
  std::vector<char*> envPointers = pointersTo(env);

  int inPipe[2], outPipe[2], errPipe[2];
  // All six ends close on exec; dup2's copies onto 0, 1 and 2 do not, so only those three survive
  // into the program.
  if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
      ::pipe2(errPipe, O_CLOEXEC) != 0)
    systemError("pipe");
  impl_->pid = ::fork();
  if (impl_->pid < 0) systemError("fork");
  if (impl_->pid == 0) {
    if (options.writeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.writeLimit, *options.writeLimit};
      // 126 for a failed limit and 127 for a failed execve show up as the exit code.
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::dup2(inPipe[0], STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  impl_->in = inPipe[1];
  impl_->out = outPipe[0];
  impl_->err = errPipe[0];
  if (options.input) {
    const std::string& text = *options.input;
    std::size_t done = 0;
    ::signal(SIGPIPE, SIG_IGN);
    while (done < text.size()) {
      const ssize_t wrote = ::write(impl_->in, text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    closeFd(impl_->in);
  }
}

// An unwaited child is killed and reaped so that no zombie is left.
Process::~Process() {
  if (impl_->pid > 0) {
    ::kill(impl_->pid, SIGKILL);
    int status = 0;
    ::waitpid(impl_->pid, &status, 0);
  }
  closeFd(impl_->in);
  closeFd(impl_->out);
  closeFd(impl_->err);
}

std::string Process::readLine() {
  return takeLine(impl_->outText, [this](char* buffer, std::size_t size) -> std::size_t {
    for (;;) {
      // A blocking read. EINTR is retried, and an error counts as end of output.
      const ssize_t got = ::read(impl_->out, buffer, size);
      if (got < 0 && errno == EINTR) continue;
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
  });
}

ProcessOutcome Process::wait() { return impl_->finish(); }

ProcessOutcome Process::kill() {
  ::kill(impl_->pid, SIGKILL);
  return impl_->finish();
}

void setEnvironment(const char* name, const char* value) {
  // A null value removes the variable.
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

bool spanishLocaleAvailable() {
  // grep -q exits 0 when a locale named es_ES.utf8 or es_ES.utf-8, in any case, is listed.
  return std::system("locale -a 2>/dev/null | grep -qi '^es_ES.utf-\\?8$'") == 0;
}

#else  // Windows

namespace {

[[noreturn]] void systemError(const std::string& what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// One argument quoted as the C runtime's parser reads it back.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  // Only a non-empty argument without blanks or quotes goes in bare; an empty one becomes "".
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled plus one to escape it: a\"b becomes "a\\\"b".
    // Elsewhere they stay single.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Windows compares variable names without case, so both sides are upper-cased before matching.
std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// A Unicode environment block: ours with the options' changes.
std::wstring environmentBlock(const ProcessOptions& options) {
  std::map<std::wstring, std::wstring> changed;  // upper-case name to its entry, empty to remove
  for (const auto& [name, value] : options.environment)
    changed[upper(utf16::widen(name))] =
        value ? utf16::widen(name) + L"=" + utf16::widen(*value) : std::wstring();
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    const std::size_t equals = text.find(L'=', 1);  // "=C:=C:\..." names begin with '='
    if (changed.count(upper(text.substr(0, equals))) != 0) continue;
    block += text;
    block += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  // Changed variables go after the kept ones, in the order of their upper-case names; removed ones
  // are skipped.
  for (const auto& [name, entry] : changed) {
    if (entry.empty()) continue;
    block += entry;
    block += L'\0';
  }
  // The extra NUL ends the block.
  block += L'\0';
  return block;
}

void closeHandle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// Moves what a pipe holds now into text, without waiting for more; false once
// its writing end is closed and it is empty.
bool readAvailable(HANDLE pipe, std::string& text) {
  DWORD available = 0;
  // Only what PeekNamedPipe reports is read, so ReadFile never blocks. A peek that fails, once the
  // writer is gone, reports the pipe closed.
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  while (available > 0) {
    char buffer[65536];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
        got == 0)
      return false;
    text.append(buffer, got);
    available -= got;
  }
  return true;
}

}  // namespace

struct Process::Impl {
  HANDLE process = nullptr;
  HANDLE in = nullptr, out = nullptr, err = nullptr;
  std::string outText, errText;

  ProcessOutcome finish(bool killed) {
    closeHandle(in);
    // Both pipes are read while the child runs, and what they hold once it has
    // ended; never waiting for their ends, which a child terminated while
    // still starting can keep open for good under Wine.
    bool outOpen = true, errOpen = true;
    for (bool ended = false; !ended;) {
      // The 2 ms wait lets output be read while the child runs. After the wait sees the end, one
      // more pass takes what is left.
      ended = WaitForSingleObject(process, 2) == WAIT_OBJECT_0;
      if (outOpen) outOpen = readAvailable(out, outText);
      if (errOpen) errOpen = readAvailable(err, errText);
    }
    closeHandle(out);
    closeHandle(err);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    closeHandle(process);
    ProcessOutcome outcome;
    outcome.killed = killed;
    // A terminated child reports -1, not the 1 it was ended with.
    outcome.exitCode = killed ? -1 : static_cast<int>(code);
    outcome.out = std::move(outText);
    outcome.err = std::move(errText);
    return outcome;
  }
};

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options)
    : impl_(std::make_unique<Impl>()) {
  // The absolute path is both the program to start and the first word of the command line.
  const std::filesystem::path absolute = std::filesystem::absolute(program);
  std::wstring line;
  appendQuoted(line, absolute.wstring());
  for (const std::string& argument : arguments) {
    line += L' ';
    appendQuoted(line, utf16::widen(argument));
  }
  std::wstring environment = environmentBlock(options);

  // The child inherits its three pipe ends and nothing of ours: under Wine a
  // child terminated while it was still starting can keep what it inherited
  // open for good, and our own output is the pipe our caller waits on.
  for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE ours = GetStdHandle(standard);
    if (ours != nullptr && ours != INVALID_HANDLE_VALUE)
      SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  if (!CreatePipe(&childIn, &impl_->in, &inherit, 0) ||
      !CreatePipe(&impl_->out, &childOut, &inherit, 0) ||
      !CreatePipe(&impl_->err, &childErr, &inherit, 0))
    systemError("CreatePipe");
  // Our ends stay out of the child. Otherwise the child would hold its own input's writing end,
  // and its input would never end.
  for (HANDLE ours : {impl_->in, impl_->out, impl_->err})
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childErr;
  PROCESS_INFORMATION info{};
  // No console for the child: its standard handles are our pipes, and under
  // Wine the host of a console (conhost.exe) outlives a child terminated
  // part-way, holding our caller's output open.
  const BOOL started = CreateProcessW(absolute.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS,
                                      environment.data(), nullptr, &startup, &info);
  // Saved before closeHandle can change the last error.
  const DWORD error = GetLastError();
  // The child's ends are closed here, so after this only the child holds them.
  closeHandle(childIn);
  closeHandle(childOut);
  closeHandle(childErr);
  if (!started) {
    SetLastError(error);
    systemError("CreateProcessW " + absolute.string());
  }
  // Only the process handle is kept.
  CloseHandle(info.hThread);
  impl_->process = info.hProcess;
  if (options.input) {
    DWORD done = 0;
    // The input goes out in one write and the pipe is then closed, so the child sees the end of
    // its input.
    WriteFile(impl_->in, options.input->data(), static_cast<DWORD>(options.input->size()), &done,
              nullptr);
    closeHandle(impl_->in);
  }
}

Process::~Process() {
  if (impl_->process != nullptr) {
    // The child is ended with code 1 and waited for before its handle is closed.
    TerminateProcess(impl_->process, 1);
    WaitForSingleObject(impl_->process, INFINITE);
    closeHandle(impl_->process);
  }
  closeHandle(impl_->in);
  closeHandle(impl_->out);
  closeHandle(impl_->err);
}

std::string Process::readLine() {
  return takeLine(impl_->outText, [this](char* buffer, std::size_t size) -> std::size_t {
    DWORD got = 0;
    // ReadFile blocks until data arrives; a failure, such as a pipe whose writer is gone, counts
    // as end of output.
    if (!ReadFile(impl_->out, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
  });
}

ProcessOutcome Process::wait() { return impl_->finish(false); }

ProcessOutcome Process::kill() {
  // A child that ended by itself meanwhile keeps its own outcome.
  const bool running = WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT;
  if (running) TerminateProcess(impl_->process, 1);
  return impl_->finish(running);
}

void setEnvironment(const char* name, const char* value) {
  // Wide, so that UTF-8 values arrive as such; an empty value removes the
  // variable.
  _wputenv_s(utf16::widen(name).c_str(), value != nullptr ? utf16::widen(value).c_str() : L"");
}

bool spanishLocaleAvailable() { return true; }

#endif

ProcessOutcome runProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
  ProcessOptions closedInput = options;
  // An absent input becomes empty, so the constructor closes the child's input at once.
  if (!closedInput.input) closedInput.input = std::string();
  return Process(program, arguments, closedInput).wait();
}

}  // namespace thp::testsupport
