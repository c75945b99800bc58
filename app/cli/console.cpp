#include "app/cli/console.hpp"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <array>
#include <iostream>
#include <memory>
#include <streambuf>
#endif

namespace thp::cli {

#ifndef _WIN32

std::vector<std::string> argumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

struct ConsoleOutput::Streams {};
ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

#else

namespace {

std::string utf8FromWide(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

// The length of the text without a UTF-8 sequence cut at its end, which
// waits for the rest.
std::size_t wholeCharacters(const char* text, std::size_t size) {
  std::size_t start = size;
  for (std::size_t back = 0; back < 3 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(text[start - 1]);
    if ((byte & 0xC0) != 0x80) break;
    --start;
  }
  if (start == 0) return size;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return size - (start - 1) < length ? start - 1 : size;
}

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
    const std::size_t ready = console_ ? wholeCharacters(pbase(), pending) : pending;
    const bool ok = write(pbase(), ready);
    // A character cut in two waits at the start of the buffer for its rest.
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
      const int length = static_cast<int>(size);
      const int wide = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
      std::wstring converted(static_cast<std::size_t>(wide), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, text, length, converted.data(), wide);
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
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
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
