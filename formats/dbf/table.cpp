/*
 * Reads a whole dBase table file into memory and answers typed questions about its records. open()
 * checks the file, takes the lock when asked, and reads every byte into Data::bytes. parse() then
 * picks the flavor from the version byte, walks the field descriptors to give each field its
 * offset, and records where each wanted record starts; describe() fills in the header summary.
 * After that, every accessor reads straight from the byte buffer through at(), which checks the
 * record and field, and numeric() turns each numeric storage into a double.
 */
#include "table.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/byte_order.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "formats/numbers.hpp"
#include "storage/platform.hpp"
#include "table_format.hpp"

namespace thp::dbf {
namespace {

using bytes::loadLittleEndian16;
using bytes::loadLittleEndian32;

// How the header of a table is laid out, and how its binary fields read.
enum class Flavor {
  DBase,   // III+ and IV: 32-byte header and descriptors
  Level7,  // 68-byte header, 48-byte descriptors, sortable big-endian binaries
  FoxPro,  // as dBase, with little-endian binaries
};

// The listed version bytes are FoxPro; any other version is judged by its low three bits, 4
// meaning level 7 and 3 dBase. For example, the writer's 0x04 gives 4, so level 7. Any other value
// is unknown, and parse() rejects it.
std::optional<Flavor> flavorOf(unsigned char version) {
  switch (version) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
    case 0xFB:
      return Flavor::FoxPro;
    default:
      break;
  }
  if ((version & 0x07) == 4) return Flavor::Level7;
  if ((version & 0x07) == 3) return Flavor::DBase;
  return std::nullopt;
}

// When no NUL is found, find gives npos and substr keeps the whole area, so an unterminated name
// is kept in full before it is right-trimmed.
std::string nameOf(std::string_view area) {
  const std::size_t end = area.find('\0');
  return std::string(text::trimRight(area.substr(0, end)));
}

// The width a binary field must have; 0 for the other types. B and Y are not
// here: before Visual FoxPro they were memo-like, and are only read at 8 bytes.
std::size_t binaryLength(FieldType type, Flavor flavor) {
  switch (type) {
    case FieldType::Integer:
      return field::Integer::kWidth;
    case FieldType::Double:
      return flavor == Flavor::Level7 ? field::Double::kWidth : 0;
    default:
      return 0;
  }
}

}  // namespace

struct Table::Data {
  std::filesystem::path file;
  Records wanted = Records::Live;
  TableInfo header;     // what the header says of the table
  std::string display;  // the file as messages name it
  std::optional<platform::FileLock> lock;
  std::vector<char> bytes;  // exactly the file, so that a stray read past it shows
  Flavor flavor = Flavor::DBase;
  std::size_t recordLength = 0;
  std::vector<FieldInfo> fields;
  std::vector<std::size_t> records;  // where each live record starts in bytes

  [[noreturn]] void damaged(const std::string& detail) const {
    throw Error("La tabla " + display + " está dañada: " + detail);
  }

  void parse();
  void describe(unsigned char version);

  // The +1 skips the record's deletion flag, since field offsets count from the byte after it.
  const char* at(std::size_t record, std::size_t field) const {
    if (record >= records.size() || field >= fields.size())
      throw std::out_of_range("Registro o campo fuera de la tabla " + display);
    return bytes.data() + records[record] + 1 + fields[field].offset;
  }

  std::string_view raw(std::size_t record, std::size_t field) const {
    return {at(record, field), fields[field].length};
  }

  [[noreturn]] void badValue(std::size_t record, std::size_t field, const std::string& what) const {
    throw Error(what + " en la tabla " + display + ", registro " + std::to_string(record + 1) +
                ", campo " + text::fromCp1252(fields[field].name));
  }

  // The value of a numeric field as a double; nullopt for no value.
  std::optional<double> numeric(std::size_t record, std::size_t field) const;

  // Whether the level stores the field's value as a binary number.
  bool binary(const FieldInfo& info) const {
    switch (info.type) {
      case FieldType::Integer:
        return true;
      case FieldType::Double:
        return flavor == Flavor::Level7;
      case FieldType::Binary:
        // A FoxPro B or Y field counts as binary only at its 8-byte width; at any other width
        // numeric() gives no value.
        return flavor == Flavor::FoxPro && info.length == field::FoxProDouble::kWidth;
      case FieldType::Currency:
        return flavor == Flavor::FoxPro && info.length == field::Currency::kWidth;
      default:
        return false;
    }
  }
};

void Table::Data::parse() {
  const std::size_t size = bytes.size();
  // The version byte at offset 0 is read next, so an empty file has to stop here.
  if (size < 1) damaged("el archivo está vacío");
  const auto version = static_cast<unsigned char>(bytes[format::kVersionAt]);
  const std::optional<Flavor> known = flavorOf(version);
  if (!known) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    throw Error("La tabla " + display + " no tiene un formato dBase conocido (versión " + hex +
                ")");
  }
  flavor = *known;
  const format::HeaderForm& form =
      flavor == Flavor::Level7 ? format::kLevel7Header : format::kDBaseHeader;
  // The fixed header's values, up to the language driver byte, lie inside fixedSize, so every read
  // below stays within the file.
  if (size < form.fixedSize) damaged("el archivo es más corto que su cabecera");

  const std::size_t count = loadLittleEndian32(&bytes[format::kRecordCountAt]);
  const std::size_t headerLength = loadLittleEndian16(&bytes[format::kHeaderLengthAt]);
  recordLength = loadLittleEndian16(&bytes[format::kRecordLengthAt]);
  // The header must hold the fixed part, at least one descriptor and the terminator: for dBase, 32
  // + 32 + 1 = 65 bytes.
  if (headerLength < form.fixedSize + form.descriptorSize + 1)
    damaged("la longitud de la cabecera es demasiado pequeña");
  if (headerLength > size) damaged("la cabecera es más larga que el archivo");
  // A zero length would divide by zero when the stored records are counted below.
  if (recordLength == 0) damaged("la longitud de registro es 0");

  std::size_t pos = form.fixedSize;
  std::size_t offset = 0;
  while (true) {
    // The loop ends only at the terminator byte; running out of header without finding it counts
    // as damage.
    if (pos >= headerLength) damaged("falta el final de las definiciones de campo");
    if (bytes[pos] == format::kHeaderTerminator) break;
    if (pos + form.descriptorSize > headerLength)
      damaged("una definición de campo sale de la cabecera");
    const char* d = bytes.data() + pos;
    FieldInfo info;
    info.name = nameOf({d, form.nameSize});
    info.type = FieldType{d[form.typeAt]};
    info.length = static_cast<unsigned char>(d[form.lengthAt]);
    info.decimals = static_cast<unsigned char>(d[form.decimalsAt]);
    // FoxPro keeps the high byte of a long character field's width in the
    // decimals byte.
    if (flavor == Flavor::FoxPro && info.type == FieldType::Character) {
      // For example, a length byte of 44 with a decimals byte of 1 gives 44 + 256 = 300
      // characters.
      info.length += info.decimals << 8;
      info.decimals = 0;
    }
    const std::string name = text::fromCp1252(info.name);
    if (info.name.empty()) damaged("un campo no tiene nombre");
    if (info.length == 0) damaged("el campo " + name + " tiene longitud 0");
    const std::size_t binary = binaryLength(info.type, flavor);
    if (binary != 0 && info.length != binary)
      damaged("el campo " + name + " de tipo " + letterOf(info.type) + " no tiene " +
              std::to_string(binary) + " bytes");
    info.offset = offset;
    offset += info.length;
    // The +1 is the flag byte: two 10-byte fields need a record length of at least 21.
    if (offset + 1 > recordLength) damaged("los campos no caben en la longitud de registro");
    fields.push_back(std::move(info));
    pos += form.descriptorSize;
  }
  if (fields.empty()) damaged("no tiene campos");

  // Believe the file's length over the header's count when they disagree: a
  // program that died mid-write leaves a count ahead of the records, or behind.
  const std::size_t present = (size - headerLength) / recordLength;
  // For example, a count of 100 with bytes for 98 and a half records gives 98; integer division
  // drops the partial record and a trailing end-of-file mark.
  const std::size_t total = std::min(count, present);
  records.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    const std::size_t start = headerLength + i * recordLength;
    const bool deleted = bytes[start] == format::kDeletedRecord;
    // Every deleted record within the total is counted, even when Records::Live leaves it out of
    // records.
    if (deleted) ++header.deletedRecords;
    if (!deleted || wanted == Records::All) records.push_back(start);
  }
  describe(version);
}

void Table::Data::describe(unsigned char version) {
  header.version = version;
  switch (flavor) {
    case Flavor::Level7:
      header.level = Level::Level7;
      header.languageDriverName =
          nameOf({bytes.data() + format::kDriverNameAt, format::kDriverNameSize});
      break;
    case Flavor::FoxPro:
      header.level = Level::FoxPro;
      break;
    case Flavor::DBase:
      // A version whose low seven bits are 3 is III+; any other dBase-flavor version is taken as
      // IV.
      header.level = (version & 0x7F) == 0x03 ? Level::DBase3 : Level::DBase4;
      break;
  }
  header.languageDriver = static_cast<unsigned char>(bytes[format::kLanguageDriverAt]);
  // The driver name is empty except at level 7, so other levels go by the driver byte alone.
  header.codePage = codePageOf(header.languageDriver, header.languageDriverName);
}

std::optional<double> Table::Data::numeric(std::size_t record, std::size_t field) const {
  const FieldInfo& info = fields[field];
  const char* p = at(record, field);
  // N and F fields are text; a parse failure is thrown again by badValue, naming the table, the
  // record and the field.
  if (info.type == FieldType::Numeric || info.type == FieldType::Float) {
    try {
      return field::Numeric::decode({p, info.length});
    } catch (const Error&) {
      const std::string_view value = text::trim({p, info.length});
      badValue(record, field, "'" + text::fromCp1252(value) + "' no es un valor numérico válido");
    }
  }
  if (!binary(info)) return std::nullopt;
  switch (info.type) {
    case FieldType::Integer:
      // Level 7 stores a sortable big-endian integer in which all zeros means no value; the other
      // levels store little-endian, which always has a value.
      if (flavor == Flavor::Level7) {
        const auto value = field::Integer::decode(p);
        return value ? std::optional<double>(*value) : std::nullopt;
      }
      return field::LittleEndianInteger::decode(p);
    case FieldType::Double:
      return field::Double::decode(p);
    case FieldType::Binary:
      return field::FoxProDouble::decode(p);
    case FieldType::Currency:
      return field::Currency::decode(p);
    default:
      return std::nullopt;
  }
}

Table Table::open(const std::filesystem::path& file, Access access, Records records) {
  auto data = std::make_unique<Data>();
  data->file = file;
  data->wanted = records;
  data->display = platform::displayPath(file);
  std::error_code ec;
  // Any failure of the check, as well as a path that is not a regular file, is reported as a
  // missing table.
  if (!std::filesystem::is_regular_file(file, ec))
    throw Error("No existe la tabla " + data->display);
  // The lock is taken before the file is read and lives in Data, so it is held until the Table is
  // destroyed.
  if (access == Access::Exclusive) {
    data->lock = platform::FileLock::acquire(file);
    if (!data->lock) throw Error("La tabla " + data->display + " está en uso por otro programa");
  }

  // errno is cleared so the message built on failure reflects this open alone.
  errno = 0;
  std::FILE* stream = platform::openFile(file, "rb");
  if (stream == nullptr)
    throw Error("No se puede leer " + data->display + ": " + platform::openFailure());
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // Files larger than half the range of size_t are refused before the buffer is allocated.
  if (ec || size > std::numeric_limits<std::size_t>::max() / 2) {
    std::fclose(stream);
    throw Error("No se puede leer " + data->display +
                (ec ? ": " + ec.message() : std::string(": archivo demasiado grande")));
  }
  data->bytes.resize(static_cast<std::size_t>(size));
  errno = 0;
  // An empty file skips fread; parse() then reports it as empty.
  const std::size_t read =
      data->bytes.empty() ? 0 : std::fread(data->bytes.data(), 1, data->bytes.size(), stream);
  // errno is saved before fclose, which may change it.
  const int error = errno;
  std::fclose(stream);
  if (read != data->bytes.size())
    throw Error("No se puede leer " + data->display + ": " +
                (error != 0 ? platform::errorText(error) : "lectura incompleta"));
  data->parse();
  return Table(std::move(data));
}

// These are defined here, where Data is complete, because unique_ptr needs its full type to move
// and destroy it.
Table::Table(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

const std::filesystem::path& Table::file() const { return data_->file; }
// Only the wanted records are counted: with Records::Live, deleted ones are left out.
std::size_t Table::recordCount() const { return data_->records.size(); }
const std::vector<FieldInfo>& Table::fields() const { return data_->fields; }
const TableInfo& Table::info() const { return data_->header; }

bool Table::isBinary(std::size_t field) const { return data_->binary(data_->fields.at(field)); }

bool Table::isDeleted(std::size_t record) const {
  if (record >= data_->records.size())
    throw std::out_of_range("Registro fuera de la tabla " + data_->display);
  // With Records::Live every listed record is live, so this is false there.
  return data_->bytes[data_->records[record]] == format::kDeletedRecord;
}

int codePageOf(unsigned char languageDriver, std::string_view driverName) {
  // Level 7 names its driver: "DBWIN…" is Windows ANSI, "DB850…" and the like
  // name their DOS code page.
  if (driverName.rfind("DBWIN", 0) == 0) return 1252;
  // For a name starting with DB followed by three digits, those digits are the page: "DB850US0"
  // gives 850.
  if (driverName.size() >= 5 && driverName.substr(0, 2) == "DB") {
    int page = 0;
    for (const char c : driverName.substr(2, 3)) {
      // A non-digit drops the name and falls back to the driver byte, through a call with an empty
      // name.
      if (c < '0' || c > '9') return codePageOf(languageDriver, {});
      page = page * 10 + (c - '0');
    }
    return page;
  }
  // The language driver byte as dBase and FoxPro number them.
  struct DriverPage {
    unsigned char driver;
    int page;
  };
  static constexpr DriverPage kPages[] = {
      {0x01, 437},  {0x0B, 437},  {0x0D, 437},  {0x0F, 437},  {0x11, 437},  {0x15, 437},
      {0x18, 437},  {0x19, 437},  {0x1B, 437},  {0x02, 850},  {0x0A, 850},  {0x0E, 850},
      {0x10, 850},  {0x12, 850},  {0x14, 850},  {0x16, 850},  {0x1A, 850},  {0x1D, 850},
      {0x25, 850},  {0x37, 850},  {0x03, 1252}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
      {0x1F, 852},  {0x22, 852},  {0x23, 852},  {0x40, 852},  {0x64, 852},  {0x87, 852},
      {0x26, 866},  {0x65, 866},  {0x17, 865},  {0x66, 865},  {0x24, 860},  {0x1C, 863},
      {0x6C, 863},  {0x67, 861},  {0x13, 932},  {0x7B, 932},  {0x7D, 1255}, {0x7E, 1256},
      {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
  };
  // A linear search of the table; a byte it does not list gives 0.
  for (const DriverPage& known : kPages)
    if (known.driver == languageDriver) return known.page;
  return 0;
}

std::optional<std::size_t> Table::findField(std::string_view name) const {
  // When several names match without regard to case, the first in descriptor order wins.
  for (std::size_t i = 0; i < data_->fields.size(); ++i)
    if (text::equalsIgnoringAsciiCase(data_->fields[i].name, name)) return i;
  return std::nullopt;
}

std::size_t Table::field(std::string_view name) const {
  if (const auto index = findField(name)) return *index;
  throw Error("El campo " + text::fromCp1252(name) + " no existe en la tabla " + data_->display);
}

std::string_view Table::rawText(std::size_t record, std::size_t field) const {
  // Binary fields are not decoded here, so they come back as their stored bytes.
  return text::trimRight(data_->raw(record, field));
}

std::string Table::text(std::size_t record, std::size_t field, char decimalSeparator) const {
  const FieldInfo& info = data_->fields.at(field);
  switch (info.type) {
    case FieldType::Character:
      return std::string(field::Character::decode(data_->raw(record, field)));
    case FieldType::Date:
      return std::string(field::Date::decode(data_->raw(record, field)));
    case FieldType::Logical: {
      // Y, N and lowercase letters come back as T or F, so each true value shows the same way.
      const auto value = field::Logical::decode(*data_->at(record, field));
      return value ? std::string(1, field::Logical::encode(*value)) : "";
    }
    case FieldType::Integer: {
      const auto value = data_->numeric(record, field);
      // A 32-bit integer is exact as a double, so the cast gives back the stored number.
      return value ? std::to_string(static_cast<std::int32_t>(*value)) : "";
    }
    default:
      if (isNumeric(info.type)) {
        // A number in its shortest form whatever the field's decimals: a whole
        // period written as N(4,1) reads "1", not "1,0".
        const auto value = data_->numeric(record, field);
        return value ? numbers::formatShortest(*value, decimalSeparator) : "";
      }
      // Memo fields and unknown type letters give the empty text, but still throw for a record or
      // field out of range.
      data_->at(record, field);  // same range check as the readable types
      return "";
  }
}

std::int32_t Table::integer(std::size_t record, std::size_t field) const {
  // Text types are parsed after trimming: a Character field holding " 42" gives 42, and a blank
  // one gives 0.
  if (!isNumeric(data_->fields.at(field).type)) {
    const std::string_view value = text::trim(rawText(record, field));
    if (value.empty()) return 0;
    try {
      return numbers::toInt(value);
    } catch (const Error& e) {
      data_->badValue(record, field, e.what());
    }
  }
  const auto value = data_->numeric(record, field);
  if (!value) return 0;
  // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
  const double rounded = std::round(*value);
  // The negated comparison also turns away NaN.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()))
    data_->badValue(record, field,
                    "'" + numbers::formatShortest(*value, '.') + "' no es un valor entero válido");
  return static_cast<std::int32_t>(rounded);
}

double Table::number(std::size_t record, std::size_t field, char decimalSeparator) const {
  // For numeric types the separator is not used: N and F text is always read with '.', and an
  // empty value gives 0.0.
  if (isNumeric(data_->fields.at(field).type)) return data_->numeric(record, field).value_or(0.0);
  const std::string_view value = text::trim(rawText(record, field));
  if (value.empty()) return 0.0;
  try {
    return numbers::toDouble(value, decimalSeparator);
  } catch (const Error& e) {
    // badValue never returns, so nothing needs to follow the catch.
    data_->badValue(record, field, e.what());
  }
}

}  // namespace thp::dbf
