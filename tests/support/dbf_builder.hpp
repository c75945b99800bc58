#pragma once

// dBase tables composed byte by byte, the way other programs lay them out at
// each table level, without going through the project's own table writer: for
// the tests, the fuzzers and the benchmark's SOLUC generator.
//
// dbfBytes() gives a whole table from records keyed by field name. The header
// and the records can also be had one by one (dbfHeader(), appendDbfRecord()),
// for tables too large to compose in memory or for headers the caller then
// damages on purpose.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace thp::testsupport {

// Version bytes of the table levels the tests meet. Any other version byte may
// be given through a cast: the form of the header follows from it as readers
// tell it apart (level 7 when its low three bits are 4; FoxPro's descriptors
// for 0x30-0x32, 0xF5 and 0xFB; dBase's otherwise).
enum class DbfLevel : std::uint8_t {
  DBase3 = 0x03,      // dBase III+
  DBase4Memo = 0x8B,  // dBase IV with a memo file
  Level7 = 0x04,      // dBase 7: 68-byte header, 48-byte descriptors, language driver
  FoxPro = 0x30,      // Visual FoxPro: field offsets in the descriptors, 263-byte backlink
};

struct FieldSpec {
  std::string name;  // as stored, in any case: at most 10 characters, 31 at level 7
  char type;         // C, N, F, D, L, M or I
  int length;
  int decimals = 0;
};

// The date of last update a header carries.
struct DbfDate {
  std::uint8_t yearsSince1900 = 126;
  std::uint8_t month = 9;
  std::uint8_t day = 1;
};

struct DbfHeader {
  DbfLevel level = DbfLevel::DBase3;
  std::vector<FieldSpec> fields{};
  std::uint32_t recordCount = 0;  // as the header states it, whatever follows
  DbfDate lastUpdate{};
  // What the header holds after the descriptors' terminator: Visual FoxPro's
  // backlink (263 NULs when not given), level 7's field properties (nothing
  // when not given).
  std::optional<std::string> trailer{};
};

// The header: fixed part, one descriptor per field and the terminator, then
// the trailer. dBase descriptors carry junk where FoxPro keeps each field's
// place in the record, as dBase leaves them; a FoxPro character field keeps
// the high byte of its width in the decimals byte. Level 7 headers name the
// Spanish ANSI language driver.
std::string dbfHeader(const DbfHeader& header);

// Appends a record: the deletion flag, then each field's value in the order of
// `fields`. Texts are stored as given (Windows-1252 bytes), N, F and M values
// right-aligned, the others left-aligned, both padded with blanks; an I value
// is its decimal text stored as an integer of the field's width (sortable
// big-endian at level 7, little-endian elsewhere), and no value as NULs.
// Throws std::invalid_argument for a text that does not fit its field.
void appendDbfRecord(std::string& out, DbfLevel level, const std::vector<FieldSpec>& fields,
                     std::span<const std::string_view> values, bool deleted = false);

// The byte that ends a table's file.
inline constexpr char kDbfEndOfFile = '\x1A';

// One record's values by field name (matched without regard to ASCII case); a
// field without a value is stored blank.
struct RecordSpec {
  std::map<std::string, std::string> values;
  bool deleted = false;
};

// A whole table: header, records and end-of-file mark.
std::string dbfBytes(DbfLevel level, const std::vector<FieldSpec>& fields,
                     const std::vector<RecordSpec>& records);

// Little-endian numbers of `width` bytes at `at`, as headers hold them.
void putLE(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width);
std::uint64_t getLE(std::string_view bytes, std::size_t at, std::size_t width);

}  // namespace thp::testsupport
