#include "app/cli/table_view.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "storage/platform.hpp"

namespace thp::cli::show {
namespace {

using dbf::FieldType;
using dbf::Level;
using dbf::Table;

// Any level not matched below keeps the dBase III+ name that the variable starts with.
std::string levelName(const dbf::TableInfo& info) {
  const char* name = "dBase III+";
  switch (info.level) {
    case Level::DBase3:
      break;
    case Level::DBase4:
      name = "dBase IV";
      break;
    case Level::Level7:
      name = "dBase nivel 7";
      break;
    case Level::FoxPro:
      name = "FoxPro";
      break;
  }
  return name;
}

// Always prints two upper-case hex digits, e.g. 3 gives "0x03" and 245 gives "0xF5".
std::string hexByte(unsigned char value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Any field type not listed here is shown as "otro".
std::string_view typeName(FieldType type) {
  switch (type) {
    case FieldType::Character:
      return "carácter";
    case FieldType::Numeric:
      return "numérico";
    case FieldType::Float:
      return "flotante";
    case FieldType::Logical:
      return "lógico";
    case FieldType::Date:
      return "fecha";
    case FieldType::Memo:
      return "memo";
    case FieldType::Integer:
      return "entero";
    case FieldType::Double:
      return "doble";
    case FieldType::Binary:
      return "binario";
    case FieldType::Currency:
      return "moneda";
    default:
      return "otro";
  }
}

// A field's value as UTF-8: text as stored (right-trimmed; a number or a date
// trimmed at both ends too), a binary number in decimal, a logical as T or F.
std::string valueOf(const Table& table, std::size_t record, std::size_t field) {
  const dbf::FieldInfo& info = table.fields()[field];
  if (info.type == FieldType::Logical || table.isBinary(field))
    return table.text(record, field, '.');
  // Character values keep their leading spaces; all others are trimmed at both ends, e.g. stored "
  // 12.50" becomes "12.50". Then the bytes are converted from the table's code page.
  const std::string_view stored = table.rawText(record, field);
  return text::fromCodePage(info.type == FieldType::Character ? stored : text::trim(stored),
                            table.info().codePage);
}

std::string fieldName(const Table& table, std::size_t field) {
  return text::fromCodePage(table.fields()[field].name, table.info().codePage);
}

// For a terminal: no control character of a damaged table reaches it, nor a
// line end that would break the columns.
std::string printable(std::string value) {
  // Works byte by byte on UTF-8. Each ASCII control or DEL becomes one '?', a two-byte C1 control
  // also becomes one '?', and every other byte passes through unchanged.
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F) {
      out.push_back('?');
    } else if (c == 0xC2 && i + 1 < value.size() &&
               static_cast<unsigned char>(value[i + 1]) < 0xA0) {
      out.push_back('?');  // a C1 control, U+0080 to U+009F
      ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// Characters, not bytes, for the columns.
std::size_t displayWidth(std::string_view value) {
  // Counts the bytes that are not UTF-8 continuation bytes, so "año" (4 bytes) counts as 3.
  return static_cast<std::size_t>(
      std::count_if(value.begin(), value.end(), [](char c) { return !utf8::isContinuation(c); }));
}

void pad(std::ostream& out, std::string_view value, std::size_t width, bool right = false) {
  // A value already as wide as the column or wider gets no fill and is never cut, so a width of 0
  // prints the value as it is.
  const std::size_t fill = width > displayWidth(value) ? width - displayWidth(value) : 0;
  if (right) out << std::string(fill, ' ');
  out << value;
  if (!right) out << std::string(fill, ' ');
}

std::string codePageLine(const dbf::TableInfo& info) {
  std::string driver;
  // The driver's name is given only when the table has one; otherwise only the byte is shown.
  if (!info.languageDriverName.empty())
    driver = "controlador de idioma " + info.languageDriverName + ", byte " +
             hexByte(info.languageDriver);
  else
    driver = "byte de idioma " + hexByte(info.languageDriver);
  // A code page of 0 means the table states none.
  if (info.codePage == 0) return "no consta (" + driver + "); se lee como Windows-1252";
  std::string line = std::to_string(info.codePage) + " (" + driver + ")";
  // A code page the text layer cannot convert from is named but read as the fallback.
  if (!text::canConvertFrom(info.codePage)) line += "; se lee como Windows-1252";
  return line;
}

// Allows an optional sign, digits and at most one '.' or ',', and needs at least one digit. "-1,5"
// passes; "-" and "1.2.3" fail.
bool isNumber(std::string_view value) {
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) value.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (const char c : value) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if ((c == '.' || c == ',') && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

// A cell of RFC 4180 CSV. A value that a spreadsheet would take for a formula
// (names come from another program) gets a leading apostrophe, so it shows as
// text; a number of a numeric field stays a number.
std::string csvCell(std::string value, bool numericField) {
  // A leading tab or carriage return counts as well. Field names are always passed as non-numeric,
  // so a name "-x" becomes "'-x". A value "-12" stays as it is only in a numeric field.
  const bool formula =
      !value.empty() && std::string_view("=+-@\t\r").find(value[0]) != std::string_view::npos;
  if (formula && !(numericField && isNumber(value))) value.insert(0, 1, '\'');
  // Quotes only when needed, doubling each quote inside: a"b becomes "a""b".
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

// Writes a header block, then the field list, then every record including deleted ones. The count
// of live records is recordCount minus deletedRecords.
void writeText(std::ostream& out, const Table& table) {
  const dbf::TableInfo& info = table.info();
  const auto& fields = table.fields();
  out << "Tabla: " << platform::displayPath(table.file()) << '\n'
      << "Nivel: " << levelName(info) << " (versión " << hexByte(info.version) << ")\n"
      << "Página de códigos: " << codePageLine(info) << '\n'
      << "Registros vivos: " << table.recordCount() - info.deletedRecords << '\n'
      << "Registros borrados: " << info.deletedRecords << '\n'
      << "Campos (" << fields.size() << "):\n";
  // The name column is at least as wide as its heading "Campo".
  std::size_t nameWidth = displayWidth("Campo");
  for (std::size_t f = 0; f < fields.size(); ++f)
    nameWidth = std::max(nameWidth, displayWidth(printable(fieldName(table, f))));
  out << "  ";
  pad(out, "Campo", nameWidth);
  out << "  Tipo            Ancho  Decimales\n";
  for (std::size_t f = 0; f < fields.size(); ++f) {
    out << "  ";
    pad(out, printable(fieldName(table, f)), nameWidth);
    out << "  " << dbf::letterOf(fields[f].type) << ' ';
    pad(out, "(" + std::string(typeName(fields[f].type)) + ")", 12);
    out << "  ";
    pad(out, std::to_string(fields[f].length), 5, true);
    out << "  ";
    pad(out, std::to_string(fields[f].decimals), 9, true);
    out << '\n';
  }

  // The records as a table: every value first, for the widths of the columns.
  const std::size_t records = table.recordCount();
  // Every record is converted and held in memory before anything is printed, because a column's
  // width depends on its widest value.
  std::vector<std::vector<std::string>> rows(records);
  std::vector<std::size_t> widths(fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f)
    widths[f] = displayWidth(printable(fieldName(table, f)));
  for (std::size_t r = 0; r < records; ++r) {
    rows[r].reserve(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
      rows[r].push_back(printable(valueOf(table, r, f)));
      widths[f] = std::max(widths[f], displayWidth(rows[r].back()));
    }
  }
  // Wide enough for "N.º" (three characters) and for the largest record number, e.g. 12345 records
  // give 5.
  const std::size_t numberWidth = std::max<std::size_t>(3, std::to_string(records).size());
  out << '\n';
  pad(out, "N.º", numberWidth, true);
  out << ' ';
  for (std::size_t f = 0; f < fields.size(); ++f) {
    out << ' ';
    // The last column gets width 0 so that no line ends in padding.
    pad(out, printable(fieldName(table, f)), f + 1 < fields.size() ? widths[f] : 0);
  }
  out << '\n';
  for (std::size_t r = 0; r < records; ++r) {
    pad(out, std::to_string(r + 1), numberWidth, true);
    // The column after the number shows '*' for a deleted record and a space for any other.
    out << (table.isDeleted(r) ? '*' : ' ');
    for (std::size_t f = 0; f < fields.size(); ++f) {
      out << ' ';
      pad(out, rows[r][f], f + 1 < fields.size() ? widths[f] : 0);
    }
    out << '\n';
  }
  if (info.deletedRecords > 0) out << "(* registro borrado)\n";
}

void writeCsv(std::ostream& out, const Table& table) {
  const auto& fields = table.fields();
  // The UTF-8 byte order mark comes before the header row.
  out << "\xEF\xBB\xBF";  // so that a spreadsheet takes it as UTF-8
  for (std::size_t f = 0; f < fields.size(); ++f)
    out << (f > 0 ? "," : "") << csvCell(fieldName(table, f), false);
  out << "\r\n";
  for (std::size_t r = 0; r < table.recordCount(); ++r) {
    // Deleted records are left out here, while the text and JSON views keep them.
    if (table.isDeleted(r)) continue;
    for (std::size_t f = 0; f < fields.size(); ++f)
      out << (f > 0 ? "," : "") << csvCell(valueOf(table, r, f), dbf::isNumeric(fields[f].type));
    out << "\r\n";
  }
}

// The field list and records mirror writeText, but the values are not passed through printable:
// JSON escapes control characters itself.
std::string json(const Table& table) {
  using nlohmann::ordered_json;
  const dbf::TableInfo& info = table.info();
  ordered_json out;
  // As every JSON report of the tool begins; an error has the form of theirs.
  out["orden"] = "show";
  out["resultado"] = "finalizado";
  out["codigo_salida"] = 0;
  out["tabla"] = platform::displayPath(table.file());
  out["nivel"] = levelName(info);
  out["version"] = hexByte(info.version);
  // A code page of 0, meaning none is stated, is written as null, as is a missing driver name
  // below.
  out["pagina_de_codigos"] =
      info.codePage == 0 ? ordered_json(nullptr) : ordered_json(info.codePage);
  out["byte_de_idioma"] = hexByte(info.languageDriver);
  out["controlador_de_idioma"] = info.languageDriverName.empty()
                                     ? ordered_json(nullptr)
                                     : ordered_json(info.languageDriverName);
  out["registros_vivos"] = table.recordCount() - info.deletedRecords;
  out["registros_borrados"] = info.deletedRecords;
  ordered_json fields = ordered_json::array();
  for (std::size_t f = 0; f < table.fields().size(); ++f) {
    const dbf::FieldInfo& field = table.fields()[f];
    fields.push_back({{"nombre", fieldName(table, f)},
                      {"tipo", std::string(1, dbf::letterOf(field.type))},
                      {"ancho", field.length},
                      {"decimales", field.decimals}});
  }
  out["campos"] = fields;
  ordered_json records = ordered_json::array();
  for (std::size_t r = 0; r < table.recordCount(); ++r) {
    ordered_json values = ordered_json::array();
    for (std::size_t f = 0; f < table.fields().size(); ++f) values.push_back(valueOf(table, r, f));
    // "numero" counts from 1, as the N.º column of the text view does. Deleted records stay in the
    // array with "borrado" set to true.
    records.push_back({{"numero", r + 1}, {"borrado", table.isDeleted(r)}, {"valores", values}});
  }
  out["registros"] = records;
  // Serialised as the other reports are: bytes that are not UTF-8 become U+FFFD, not an exception.
  return out.dump(2, ' ', false, ordered_json::error_handler_t::replace) + '\n';
}

}  // namespace thp::cli::show
