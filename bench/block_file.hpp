#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "storage/platform.hpp"

namespace thp::bench {

// A generated file written in large blocks: callers append to block() and
// the block goes to disk once it is large. The file is closed on destruction,
// so a throw midway leaves no open handle.
class BlockFile {
 public:
  explicit BlockFile(const std::filesystem::path& file);

  std::string& block() { return block_; }
  // Writes the block out once it has grown past its size.
  void flushIfFull() {
    if (block_.size() >= kBlockSize) flush();
  }
  // Writes what is left and closes the file; returns the bytes written.
  std::uintmax_t close();

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  void flush();
  [[noreturn]] void fail() const;

  std::filesystem::path file_;
  platform::UniqueFile stream_;
  std::string block_;
  std::uintmax_t written_ = 0;
};

}  // namespace thp::bench
