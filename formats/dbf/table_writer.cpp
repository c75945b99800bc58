/*
 * Writes a level 7 dBase table in one pass. The constructor builds the header into buffer_ and
 * opens the file. append adds whole records to the same buffer and writes it out once it holds
 * about a megabyte. finish adds the end-of-file byte, writes the rest, seeks back to store the
 * record count in the header, and then closes. Call append any number of times, then finish once;
 * after finish, or after a failure inside it, both throw std::logic_error.
 */
#include "table_writer.hpp"

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/byte_order.hpp"
#include "base/error.hpp"
#include "storage/platform.hpp"
#include "table_format.hpp"

namespace thp::dbf {
namespace {

// Records go to the file in chunks of about this size.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

std::string headerBytes(const TableLayout& layout, std::chrono::year_month_day date) {
  constexpr format::HeaderForm form = format::kLevel7Header;
  const std::size_t fieldCount = layout.fields().size();
  // No field properties block follows the terminator: the header ends there,
  // as other level 7 writers do for tables without properties.
  const std::size_t headerLength = form.fixedSize + form.descriptorSize * fieldCount + 1;
  // The header's length is the fixed part, one descriptor per field and the terminator byte, and
  // it must fit the 16-bit header length field.
  if (headerLength > 0xFFFF) throw std::invalid_argument("Demasiados campos en " + layout.name());
  std::string header(headerLength, '\0');
  header[format::kVersionAt] = format::kLevel7Version;
  char* lastUpdate = &header[format::kLastUpdateAt];
  // The last update date takes three bytes: years since 1900, then the month, then the day.
  lastUpdate[0] = static_cast<char>(static_cast<int>(date.year()) - 1900);
  lastUpdate[1] = static_cast<char>(static_cast<unsigned>(date.month()));
  lastUpdate[2] = static_cast<char>(static_cast<unsigned>(date.day()));
  // The record count is completed by finish().
  bytes::storeLittleEndian16(&header[format::kHeaderLengthAt],
                             static_cast<std::uint16_t>(headerLength));
  bytes::storeLittleEndian16(&header[format::kRecordLengthAt],
                             static_cast<std::uint16_t>(layout.recordLength()));
  header[format::kProductionIndexAt] = '\0';  // no production index
  header[format::kLanguageDriverAt] = format::kWindowsAnsiDriver;
  // copy writes at most kDriverNameSize characters; a shorter name leaves the rest NUL, because
  // the header starts zero-filled.
  format::kWindowsAnsiDriverName.copy(&header[format::kDriverNameAt], format::kDriverNameSize);
  for (std::size_t i = 0; i < fieldCount; ++i) {
    const FieldDef& field = layout.fields()[i];
    char* descriptor = &header[form.fixedSize + form.descriptorSize * i];
    // TableLayout already limits a name to kMaxFieldNameLength, so the name fits, and the zero
    // bytes after it pad it.
    field.name.copy(descriptor, format::kMaxFieldNameLength);
    descriptor[form.typeAt] = letterOf(field.type);
    descriptor[form.lengthAt] = static_cast<char>(field.length);
    descriptor[form.decimalsAt] = static_cast<char>(field.decimals);
  }
  header[headerLength - 1] = format::kHeaderTerminator;
  return header;
}

// An errno of 0 means the failing stdio call set no error code, so the message falls back to a
// general text.
std::string reason(int error) {
  return error != 0 ? platform::errorText(error) : std::string("error de escritura");
}

}  // namespace

TableWriter::TableWriter(std::filesystem::path file, const TableLayout& layout,
                         std::chrono::year_month_day lastUpdate, std::string displayName)
    : file_(std::move(file)),
      display_(displayName.empty() ? platform::displayPath(file_) : std::move(displayName)),
      layout_(&layout),
      lastUpdate_(lastUpdate) {
  // The header goes into buffer_ first, so the first flush writes it ahead of the records.
  const std::string header = headerBytes(layout, lastUpdate_);
  // A flush happens as soon as the buffer reaches kFlushSize, so the buffer holds at most about
  // that much plus one record and the header, and it does not need to grow.
  buffer_.reserve(kFlushSize + layout.recordLength() + header.size());
  buffer_.assign(header.begin(), header.end());
  // Opened last: nothing after it can throw and leave the stream open.
  stream_ = platform::openFile(file_, "wb");
  if (stream_ == nullptr)
    throw Error("No se puede escribir en " + display_ + ": " + platform::openFailure());
  // Our own buffer holds the records; stdio's would only copy them once more.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
}

// Closes without reporting errors. A writer destroyed before finish never writes the record count,
// and it drops any records still buffered.
TableWriter::~TableWriter() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void TableWriter::append(const RecordBuffer& record) {
  const std::string_view bytes = record.bytes();
  // Only the record's length and its field count are compared with this table's layout.
  if (bytes.size() != layout_->recordLength() ||
      record.layout().fields().size() != layout_->fields().size())
    throw std::invalid_argument("El registro no corresponde a la tabla " + layout_->name());
  if (stream_ == nullptr) throw std::logic_error("La tabla " + display_ + " ya está cerrada");
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  ++count_;
  if (buffer_.size() >= kFlushSize) flushBuffer();
}

void TableWriter::finish() {
  if (stream_ == nullptr) throw std::logic_error("La tabla " + display_ + " ya está cerrada");
  try {
    // The header keeps the record count in 32 bits.
    if (count_ > 0xFFFFFFFFu)
      throw Error("No se puede escribir en " + display_ + ": demasiados registros");
    buffer_.push_back(format::kEndOfFile);
    flushBuffer();
    char count[4];
    bytes::storeLittleEndian32(count, static_cast<std::uint32_t>(count_));
    // The count is written only after every record and the end-of-file byte have reached the file.
    writeAt(format::kRecordCountAt, count, sizeof count);
    // errno is cleared before each stdio call so that reason() reports only that call's error.
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
      throw Error("No se puede escribir en " + display_ + ": " + reason(errno));
  } catch (...) {
    std::fclose(stream_);
    stream_ = nullptr;
    throw;
  }
  // stream_ is cleared before fclose, so a failing close is not followed by a second close in the
  // destructor.
  std::FILE* stream = std::exchange(stream_, nullptr);
  errno = 0;
  if (std::fclose(stream) != 0)
    throw Error("No se puede escribir en " + display_ + ": " + reason(errno));
}

void TableWriter::flushBuffer() {
  if (buffer_.empty()) return;
  errno = 0;
  const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
  if (written != buffer_.size())
    throw Error("No se puede escribir en " + display_ + ": " + reason(errno));
  buffer_.clear();
}

// The offset counts from the file's start. The stream is left just after the written bytes, not at
// the end of the file, so finish calls this only after its last flush.
void TableWriter::writeAt(long offset, const void* data, std::size_t size) {
  errno = 0;
  if (std::fseek(stream_, offset, SEEK_SET) != 0 || std::fwrite(data, 1, size, stream_) != size)
    throw Error("No se puede escribir en " + display_ + ": " + reason(errno));
}

// Returns today's local calendar date. tm_year counts from 1900 and tm_mon counts from 0, hence
// the two adjustments.
std::chrono::year_month_day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace thp::dbf
