#pragma once

// An exchange document's file, handed to libxml2 in blocks. The first block
// is read ahead so that the XML declaration can be looked at before parsing,
// and every block is checked against the attribute limit on its way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/xml/hostile_input_limits.hpp"
#include "storage/platform.hpp"

namespace thp::xml {

class InputFile {
 public:
  // Throws thp::Error naming the file when it cannot be opened or read.
  explicit InputFile(const std::filesystem::path& file);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::string_view head() const { return head_; }
  std::uint64_t size() const { return size_; }
  // Why reading stopped part-way, once it has.
  const std::optional<std::string>& error() const { return error_; }

  // libxml2's read callback, its context this object.
  static int read(void* context, char* buffer, int length);

 private:
  std::size_t readBlock(char* buffer, std::size_t length);
  void fail();

  const std::filesystem::path& file_;
  platform::UniqueFile stream_;
  std::uint64_t size_ = 0;
  std::string head_;
  std::size_t headUsed_ = 0;
  limits::AttributeCount attributes_;
  std::optional<std::string> error_;
};

}  // namespace thp::xml
