#include "app/cli/console.hpp"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <array>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string_view>

#include "base/utf16.hpp"
#include "base/utf8.hpp"
#else
#include <csignal>
#endif

namespace thp::cli {

#ifndef _WIN32

std::vector<std::string> argumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

struct ConsoleOutput::Streams {};
// A reader that has gone (`transhorval … | head`) must make a write fail, as a
// full disk does, not end the process before it says so and logs the run.
ConsoleOutput::ConsoleOutput() { std::signal(SIGPIPE, SIG_IGN); }
ConsoleOutput::~ConsoleOutput() = default;

#else

namespace {

// A stream buffer writing to a standard handle: wide text to a console, the
// bytes themselves to anything else.
class HandleBuffer : public std::streambuf {
 public:
  explicit HandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(handle_, &mode) != 0;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~HandleBuffer() override { sync(); }
  HandleBuffer(const HandleBuffer&) = delete;
  HandleBuffer& operator=(const HandleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // A character cut in two waits for its rest: converted alone, it would
    // show as two replacement characters.
    const std::size_t ready =
        console_ ? utf8::wholeLength(std::string_view(pbase(), pending)) : pending;
    const bool ok = write(pbase(), ready);
    // The waiting bytes move to the start of the buffer.
    const std::size_t kept = pending - ready;
    for (std::size_t i = 0; i < kept; ++i) buffer_[i] = pbase()[ready + i];
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    pbump(static_cast<int>(kept));
    return ok ? 0 : -1;
  }

 private:
  bool write(const char* text, std::size_t size) {
    if (size == 0 || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return true;
    if (console_) {
      const std::wstring converted = utf16::widen(std::string_view(text, size));
      DWORD done = 0;
      return WriteConsoleW(handle_, converted.data(), static_cast<DWORD>(converted.size()), &done,
                           nullptr) != 0;
    }
    while (size > 0) {
      DWORD done = 0;
      if (!WriteFile(handle_, text, static_cast<DWORD>(size), &done, nullptr) || done == 0)
        return false;
      text += done;
      size -= done;
    }
    return true;
  }

  HANDLE handle_;
  bool console_ = false;
  std::array<char, 4096> buffer_{};
};

}  // namespace

std::vector<std::string> argumentsOf(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf16::narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

struct ConsoleOutput::Streams {
  HandleBuffer out{STD_OUTPUT_HANDLE};
  HandleBuffer err{STD_ERROR_HANDLE};
  std::streambuf* savedOut = nullptr;
  std::streambuf* savedErr = nullptr;
};

ConsoleOutput::ConsoleOutput() : streams_(std::make_unique<Streams>()) {
  std::cout.flush();
  std::cerr.flush();
  streams_->savedOut = std::cout.rdbuf(&streams_->out);
  streams_->savedErr = std::cerr.rdbuf(&streams_->err);
}

ConsoleOutput::~ConsoleOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(streams_->savedOut);
  std::cerr.rdbuf(streams_->savedErr);
}

#endif

}  // namespace thp::cli
