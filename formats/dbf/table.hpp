#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table_format.hpp"
#include "table_layout.hpp"

namespace thp::dbf {

// A field as an existing table describes it.
struct FieldInfo {
  std::string name;
  FieldType type;      // as the file names it, whether or not the tool knows the letter
  std::size_t offset;  // within the record, after the deletion flag byte
  std::size_t length;
  std::size_t decimals;
};

enum class Access { Shared, Exclusive };

// Which records a Table counts: the live ones, or every stored one (to show a
// table as it is, deleted records marked).
enum class Records { Live, All };

// The table levels as their headers tell them apart.
enum class Level { DBase3, DBase4, Level7, FoxPro };

// What a table's header says of the table as a whole.
struct TableInfo {
  unsigned char version = 0;  // the header's first byte
  Level level = Level::DBase3;
  unsigned char languageDriver = 0;  // the language driver byte; 0 when none is stated
  std::string languageDriverName;    // level 7's driver name ("DBWINUS0"); empty elsewhere
  int codePage = 0;                  // from the driver; 0 when unknown
  std::size_t deletedRecords = 0;    // among the records the file holds
};

// The code page a language driver names: level 7's driver name when it
// tells one ("DBWIN…" 1252, "DB850…" 850), else the driver byte; 0 when
// unknown.
int codePageOf(unsigned char languageDriver, std::string_view driverName);

// An existing dBase table read into memory: dBase III+, IV (memo fields are
// not read), level 7 and FoxPro-style headers. Deleted records are skipped
// unless Records::All asks for them, so record numbers count the live records
// in stored order. With exclusive access
// the file stays locked for the object's lifetime.
class Table {
 public:
  // Throws thp::Error naming the file when it is missing, locked by another
  // holder (exclusive access), damaged or of an unknown form.
  static Table open(const std::filesystem::path& file, Access access,
                    Records records = Records::Live);

  Table(Table&&) noexcept;
  Table& operator=(Table&&) noexcept;
  ~Table();

  const std::filesystem::path& file() const;
  std::size_t recordCount() const;
  const std::vector<FieldInfo>& fields() const;
  const TableInfo& info() const;
  // Whether the field holds a binary number, which text() gives in decimal,
  // rather than text as stored.
  bool isBinary(std::size_t field) const;
  // Whether a record is marked deleted (only with Records::All).
  bool isDeleted(std::size_t record) const;

  // A field by name without regard to ASCII case.
  std::optional<std::size_t> findField(std::string_view name) const;
  // As findField; throws thp::Error naming the table and the field when absent.
  std::size_t field(std::string_view name) const;

  // The field's bytes as stored, right-trimmed of blanks (and NULs).
  std::string_view rawText(std::size_t record, std::size_t field) const;
  // The value as text: a character field right-trimmed; a number in its
  // shortest form (a whole one with no decimals) with the given separator; an
  // integer in decimal; an empty value as the empty text.
  std::string text(std::size_t record, std::size_t field, char decimalSeparator) const;
  // The value as an integer; an empty value is 0. Throws thp::Error naming the
  // table, record and field for content that is no number.
  std::int32_t integer(std::size_t record, std::size_t field) const;
  // The value as a number; an empty value is 0.
  double number(std::size_t record, std::size_t field, char decimalSeparator) const;

 private:
  struct Data;
  explicit Table(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

}  // namespace thp::dbf
