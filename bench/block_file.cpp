/*
 * Collects generated output in a string and writes it with fwrite in blocks of about 1 MiB. flush
 * adds each block's size to the running total and empties the block. close writes the remainder,
 * closes the stream and returns the total. Any failed open, write or close throws with the errno
 * text.
 */
#include "bench/block_file.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "storage/platform.hpp"

namespace thp::bench {

BlockFile::BlockFile(const std::filesystem::path& file)
    : file_(file), stream_(platform::openFile(file, "wb")) {
  if (!stream_) fail();
  // The extra 4096 bytes leave room for appends that take the block past its size before
  // flushIfFull is called.
  block_.reserve(kBlockSize + 4096);
}

void BlockFile::flush() {
  if (std::fwrite(block_.data(), 1, block_.size(), stream_.get()) != block_.size()) fail();
  written_ += block_.size();
  block_.clear();
}

std::uintmax_t BlockFile::close() {
  flush();
  if (std::fclose(stream_.release()) != 0) fail();
  return written_;
}

void BlockFile::fail() const {
  throw std::runtime_error("cannot write " + file_.string() + ": " + std::strerror(errno));
}

}  // namespace thp::bench
