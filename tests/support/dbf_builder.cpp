/*
 * Composes dBase table bytes by hand. formOf sorts the version byte into one of three layouts, and
 * that layout decides the fixed header size, the descriptor size and where each descriptor keeps
 * the field's type, width and offset. dbfHeader writes the fixed part, one descriptor per field
 * with a running record offset, the 0x0D terminator and the trailer, and only then the total
 * header size. Records are a flag byte followed by fixed-width values from appendValue. dbfBytes
 * joins header, records and the end-of-file byte.
 */
#include "tests/support/dbf_builder.hpp"

#include <stdexcept>

#include "base/text.hpp"

namespace thp::testsupport {
namespace {

enum class Form { DBase, FoxPro, Level7 };

// The listed FoxPro bytes are matched before the bit test. So 0x8B, with low bits 3, gets the
// dBase form, while 0x04 or 0x8C, with low bits 4, gets level 7.
Form formOf(DbfLevel level) {
  const auto version = static_cast<std::uint8_t>(level);
  switch (version) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
    case 0xFB:
      return Form::FoxPro;
    default:
      return (version & 0x07) == 4 ? Form::Level7 : Form::DBase;
  }
}

// Visual FoxPro's tables end their header with the backlink to a database.
bool hasBacklink(DbfLevel level) {
  // 0xF5 and 0xFB use FoxPro descriptors but get no 263-byte trailer unless one is given.
  const auto version = static_cast<std::uint8_t>(level);
  return version >= 0x30 && version <= 0x32;
}

// What dBase III leaves in a descriptor where FoxPro keeps the field's place.
constexpr std::uint32_t kDBaseJunk = 0x44332211;

// The record width is the deletion flag plus every field's width, so fields 10 and 8 wide give 19.
std::size_t recordLength(const std::vector<FieldSpec>& fields) {
  std::size_t length = 1;  // the deletion flag
  for (const FieldSpec& field : fields) length += static_cast<std::size_t>(field.length);
  return length;
}

// Writes 48 bytes at level 7, with type, width and decimals at 32 to 34. Other levels get 32
// bytes: type at 11, a 4-byte slot at 12, width at 16. The name is copied into the zero-filled
// string, at most nameRoom characters, so at least one NUL always precedes the type byte.
std::string descriptor(Form form, const FieldSpec& field, std::size_t offset) {
  const std::size_t nameRoom = form == Form::Level7 ? 31 : 10;
  const bool wide = form == Form::FoxPro && field.type == 'C';  // up to 65535 bytes
  if (field.name.size() > nameRoom || field.length < 0 || field.length > (wide ? 0xFFFF : 0xFF))
    throw std::invalid_argument("no dBase descriptor holds the field " + field.name);
  const auto length = static_cast<std::uint64_t>(field.length);
  const auto decimals = static_cast<std::uint64_t>(field.decimals);
  std::string d(form == Form::Level7 ? 48 : 32, '\0');
  field.name.copy(d.data(), nameRoom);
  if (form == Form::Level7) {
    d[32] = field.type;
    putLE(d, 33, length, 1);
    putLE(d, 34, decimals, 1);
    return d;
  }
  d[11] = field.type;
  putLE(d, 12, form == Form::FoxPro ? offset : kDBaseJunk, 4);
  // A FoxPro C field 300 wide stores 300 & 0xFF = 44 here and 300 >> 8 = 1 in the next byte, where
  // other fields keep their decimals.
  putLE(d, 16, length & 0xFF, 1);
  putLE(d, 17, wide ? length >> 8 : decimals, 1);
  return d;
}

// Each call appends exactly field.length bytes, so records keep the width recordLength states.
void appendValue(std::string& out, DbfLevel level, const FieldSpec& field, std::string_view value) {
  const auto length = static_cast<std::size_t>(field.length);
  if (field.type == 'I') {
    if (value.empty()) {
      out.append(length, '\0');
      return;
    }
    if (length == 0 || length > 8)
      throw std::invalid_argument("the I field " + field.name + " holds no integer");
    // A negative number keeps its two's complement bits, so -1 becomes all ones before the low
    // `length` bytes are taken.
    const auto bits = static_cast<std::uint64_t>(std::stoll(std::string(value)));
    const std::size_t at = out.size();
    out.append(length, '\0');
    if (formOf(level) != Form::Level7) return putLE(out, at, bits, length);
    // Big-endian with the sign bit flipped, so that the bytes sort as the numbers.
    const std::uint64_t sortable = bits ^ (std::uint64_t{1} << (8 * length - 1));
    for (std::size_t i = 0; i < length; ++i)
      out[at + i] = static_cast<char>((sortable >> (8 * (length - 1 - i))) & 0xFFu);
    return;
  }
  if (value.size() > length)
    throw std::invalid_argument("'" + std::string(value) + "' does not fit the field " +
                                field.name);
  // '42' in a field 5 wide becomes '   42' for N, F and M and '42   ' for the other types.
  const bool rightAligned = field.type == 'N' || field.type == 'F' || field.type == 'M';
  if (rightAligned) out.append(length - value.size(), ' ');
  out += value;
  if (!rightAligned) out.append(length - value.size(), ' ');
}

}  // namespace

std::string dbfHeader(const DbfHeader& header) {
  const Form form = formOf(header.level);
  const std::size_t fixed = form == Form::Level7 ? 68 : 32;
  // A given trailer, even an empty one, replaces the 263 NULs of backlink levels.
  const std::string trailer =
      header.trailer.value_or(std::string(hasBacklink(header.level) ? 263 : 0, '\0'));

  std::string out(fixed, '\0');
  out[0] = static_cast<char>(header.level);
  putLE(out, 1, header.lastUpdate.yearsSince1900, 1);
  putLE(out, 2, header.lastUpdate.month, 1);
  putLE(out, 3, header.lastUpdate.day, 1);
  putLE(out, 4, header.recordCount, 4);
  putLE(out, 10, recordLength(header.fields), 2);
  out[29] = '\x57';                                                          // Windows ANSI
  if (form == Form::Level7) std::string_view("DBWINES0").copy(&out[32], 8);  // Spanish ANSI

  // The first field starts at 1, after the deletion flag.
  std::size_t offset = 1;
  for (const FieldSpec& field : header.fields) {
    out += descriptor(form, field, offset);
    offset += static_cast<std::size_t>(field.length);
  }
  out += '\x0D';
  out += trailer;
  // Written last, once the size is known. dBase III with two fields gives 32 + 2 × 32 + 1 = 97.
  putLE(out, 8, out.size(), 2);
  return out;
}

void appendDbfRecord(std::string& out, DbfLevel level, const std::vector<FieldSpec>& fields,
                     std::span<const std::string_view> values, bool deleted) {
  if (values.size() > fields.size())
    throw std::invalid_argument("more values than fields in a dBase record");
  out += deleted ? '*' : ' ';
  for (std::size_t f = 0; f < fields.size(); ++f)
    appendValue(out, level, fields[f], f < values.size() ? values[f] : std::string_view{});
}

// Each field takes the value of the first key in map order that matches its name without regard to
// case. Keys that match no field are ignored.
std::string dbfBytes(DbfLevel level, const std::vector<FieldSpec>& fields,
                     const std::vector<RecordSpec>& records) {
  std::string out =
      dbfHeader({level, fields, static_cast<std::uint32_t>(records.size()), {}, std::nullopt});
  std::vector<std::string_view> values(fields.size());
  for (const RecordSpec& record : records) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // The views are reused from record to record and reset here, so a field left unmatched is
      // never given the previous record's value.
      values[f] = {};
      for (const auto& [name, value] : record.values)
        if (text::equalsIgnoringAsciiCase(name, fields[f].name)) {
          values[f] = value;
          break;
        }
    }
    appendDbfRecord(out, level, fields, values, record.deleted);
  }
  out += kDbfEndOfFile;
  return out;
}

// Writes only the low `width` bytes into bytes that must already exist: 0x1234 with width 1 stores
// just 0x34.
void putLE(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i, value >>= 8)
    bytes[at + i] = static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
}

std::uint64_t getLE(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  // Reads from the highest byte down, so bytes 34 12 give 0x1234.
  for (std::size_t i = width; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace thp::testsupport
