/*
 * Checks a table's field definitions and works out where each field sits in a record, so that code
 * can find a field by index or by name. Offsets begin at 1, because recordLength_ starts at 1 to
 * leave room for the deletion flag.
 */
#include "table_layout.hpp"

#include <stdexcept>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"

namespace thp::dbf {

TableLayout::TableLayout(std::string tableName, std::vector<FieldDef> fields)
    : name_(std::move(tableName)), fields_(std::move(fields)) {
  if (fields_.empty()) throw std::invalid_argument("La tabla " + name_ + " no tiene campos");
  offsets_.reserve(fields_.size());
  for (const FieldDef& field : fields_) {
    // The level fixes the width of its binary and logical fields; a layout
    // that says otherwise would write records the timetabling program misreads.
    const std::size_t required = fixedWidth(field.type);
    if (field.name.empty() || field.name.size() > format::kMaxFieldNameLength ||
        field.length == 0 || (required != 0 && field.length != required))
      throw std::invalid_argument("Definición no válida del campo " + field.name + " en la tabla " +
                                  name_);
    // Offsets follow on from the flag byte. For example, fields of lengths 10 and 4 get offsets 1
    // and 11, and the record length becomes 15.
    offsets_.push_back(recordLength_);
    recordLength_ += field.length;
  }
  // The writer stores the record length in 16 bits of the header.
  if (recordLength_ > 0xFFFF)
    throw std::invalid_argument("Los registros de la tabla " + name_ + " son demasiado largos");
}

std::size_t TableLayout::indexOf(std::string_view fieldName) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == fieldName) return i;
  // Names are compared exactly, and the first match wins. Both names are converted from
  // Windows-1252 because the message is UTF-8.
  throw Error("El campo " + text::fromCp1252(fieldName) + " no existe en la tabla " +
              text::fromCp1252(name_));
}

}  // namespace thp::dbf
