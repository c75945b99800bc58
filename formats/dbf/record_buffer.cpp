/*
 * Builds one record's bytes for writing. The constructor lays out a blank record from a
 * TableLayout once, and each setter checks that the field has the matching type before encoding
 * the value in place at the layout's offset for that field. clear() copies the blank template
 * back, so one buffer can be filled, written and cleared for each record in turn. The buffer keeps
 * a pointer to the layout, which must outlive it.
 */
#include "record_buffer.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/error.hpp"
#include "base/text.hpp"
#include "formats/numbers.hpp"
#include "table_format.hpp"

namespace thp::dbf {

RecordBuffer::RecordBuffer(const TableLayout& layout) : layout_(&layout) {
  // Every byte starts as a blank, so the flag byte and any bytes no field covers are defined; each
  // field then gets its type's empty fill, zeros for the level 7 binary numbers, which read back
  // as no value.
  empty_.assign(layout.recordLength(), format::kBlank);
  empty_[0] = format::kLiveRecord;
  const auto& fields = layout.fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    std::fill_n(empty_.begin() + static_cast<std::ptrdiff_t>(layout.offset(i)), fields[i].length,
                emptyFill(fields[i].type));
  // The blank template is kept apart from the working copy, so clear() is one copy rather than a
  // rebuild per record.
  bytes_ = empty_;
}

void RecordBuffer::clear() { bytes_.assign(empty_); }

namespace {

[[noreturn]] void wrongType(const TableLayout& layout, const FieldDef& def, FieldType type) {
  throw std::invalid_argument("El campo " + def.name + " de la tabla " + layout.name() +
                              " no es del tipo " + letterOf(type));
}

// Called for every value of every record: the message is built out of line.
inline const FieldDef& checked(const TableLayout& layout, std::size_t field, FieldType type) {
  // at() throws std::out_of_range for a field past the layout; a field of another type throws
  // std::invalid_argument.
  const FieldDef& def = layout.fields().at(field);
  if (def.type != type) wrongType(layout, def, type);
  return def;
}

}  // namespace

void RecordBuffer::setText(std::size_t field, std::string_view cp1252) {
  const FieldDef& def = checked(*layout_, field, field::Character::kType);
  field::Character::encode(bytes_.data() + layout_->offset(field), def.length, cp1252);
}

void RecordBuffer::setInteger(std::size_t field, std::int32_t value) {
  checked(*layout_, field, field::Integer::kType);
  field::Integer::encode(bytes_.data() + layout_->offset(field), value);
}

void RecordBuffer::setIntegerFromText(std::size_t field, std::string_view cp1252) {
  const FieldDef& def = checked(*layout_, field, field::Integer::kType);
  const std::string_view value = text::trim(cp1252);
  if (value.empty()) {
    std::fill_n(bytes_.data() + layout_->offset(field), def.length, emptyFill(def.type));
    return;
  }
  std::int32_t number = 0;
  if (!numbers::tryToInt(value, number))
    throw Error("'" + text::fromCp1252(value) + "' no es un valor entero válido para el campo '" +
                text::fromCp1252(def.name) + "'");
  // The number goes through setInteger, which checks the type a second time before encoding.
  setInteger(field, number);
}

void RecordBuffer::setDouble(std::size_t field, double value) {
  checked(*layout_, field, field::Double::kType);
  field::Double::encode(bytes_.data() + layout_->offset(field), value);
}

void RecordBuffer::setBoolean(std::size_t field, bool value) {
  checked(*layout_, field, field::Logical::kType);
  bytes_[layout_->offset(field)] = field::Logical::encode(value);
}

}  // namespace thp::dbf
