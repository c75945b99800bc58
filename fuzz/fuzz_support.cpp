/*
 * Gives the fuzzers a scratch directory for each process, under /dev/shm or the system's temporary
 * directory and named by the process id. It also provides helpers that write inputs, read files,
 * snapshot a directory and abort on a broken property. The directory is made on the first call to
 * scratchDirectory and removed at exit. The leftovers of dead processes are removed when the next
 * process makes its own directory.
 */
#include "fuzz/fuzz_support.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace thp::fuzz {
namespace {

constexpr std::string_view kPrefix = "thp-fuzz-";

// libFuzzer ends some runs without the exit handlers: the directories of
// processes that are gone are removed by the next one.
void removeAbandoned(const std::filesystem::path& base) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(base, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    // Reads the process id after the prefix; a name without digits gives 0 and is skipped.
    const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
    std::error_code ignored;
    // Signal 0 only probes whether the process exists; ESRCH means it is gone, while a live
    // process, or one the caller may not signal, keeps its directory.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove_all(it->path(), ignored);
  }
}

std::filesystem::path makeScratch() {
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
  removeAbandoned(base);
  const auto path = base / (std::string(kPrefix) + std::to_string(::getpid()));
  // Clears a directory left by an earlier process with the same id.
  std::filesystem::remove_all(path, error);
  std::filesystem::create_directories(path);
  return path;
}

void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory(), ignored);
}

}  // namespace

const std::filesystem::path& scratchDirectory() {
  // Made once, on the first call, when the exit handler is also registered.
  static const std::filesystem::path path = [] {
    auto made = makeScratch();
    std::atexit(removeScratch);
    return made;
  }();
  return path;
}

void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) broken("cannot write the input to " + file.string());
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  writeFile(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    entries[entry.path().filename().string()] =
        entry.is_regular_file() ? readFile(entry.path()) : std::string("<directory>");
  return entries;
}

void broken(std::string_view what) {
  std::cerr << "\n*** " << what << '\n';
  // Aborting makes the fuzzer keep the input as a crash.
  std::abort();
}

}  // namespace thp::fuzz
