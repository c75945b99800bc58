#include "formats/xml/input_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/error.hpp"
#include "formats/xml/error_texts.hpp"
#include "storage/platform.hpp"

namespace thp::xml {

InputFile::InputFile(const std::filesystem::path& file) : file_(file) {
  stream_.reset(platform::openFile(file, "rb"));
  if (!stream_) throw Error(error_text::cannotRead(file_, platform::openFailure()));
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file, ignored);
  size_ = ignored ? 0 : static_cast<std::uint64_t>(size);
  head_.resize(4096);
  head_.resize(readBlock(head_.data(), head_.size()));
  if (error_) throw Error(*error_);  // a directory, for one
}

InputFile::~InputFile() = default;

int InputFile::read(void* context, char* buffer, int length) {
  auto& self = *static_cast<InputFile*>(context);
  if (self.error_) return -1;
  const auto wanted = static_cast<std::size_t>(length);
  std::size_t given = 0;
  if (self.headUsed_ < self.head_.size()) {
    given = std::min(wanted, self.head_.size() - self.headUsed_);
    std::memcpy(buffer, self.head_.data() + self.headUsed_, given);
    self.headUsed_ += given;
  } else {
    given = self.readBlock(buffer, wanted);
  }
  if (!self.error_ && !self.attributes_.feed(buffer, given))
    self.error_ = error_text::invalidDocument(self.file_, 0, error_text::tooManyAttributes());
  return self.error_ ? -1 : static_cast<int>(given);
}

std::size_t InputFile::readBlock(char* buffer, std::size_t length) {
  const std::size_t got = std::fread(buffer, 1, length, stream_.get());
  if (got < length && std::ferror(stream_.get())) fail();
  return got;
}

void InputFile::fail() { error_ = error_text::cannotRead(file_, platform::errorText(errno)); }

}  // namespace thp::xml
