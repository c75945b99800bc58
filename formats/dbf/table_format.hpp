#pragma once

// The dBase table file, described once for the writer (level 7) and the
// reader (level 7, dBase III+ and IV, FoxPro): where the header keeps each of
// its values, how a field's descriptor is laid out, the marks, and how each
// field type stores its value.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/byte_order.hpp"
#include "base/text.hpp"
#include "formats/numbers.hpp"

namespace thp::dbf {

// Field types as their dBase type letters. A letter the tool has no name for
// is kept as the file gives it (FieldType{'G'}), so that it shows unchanged.
enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Float = 'F',
  Logical = 'L',
  Date = 'D',
  Memo = 'M',
  Integer = 'I',   // 32-bit integer (level 7: sortable big-endian; others: little-endian)
  Double = 'O',    // 64-bit floating point (level 7)
  Binary = 'B',    // FoxPro: 64-bit floating point, little-endian
  Currency = 'Y',  // FoxPro: 64-bit count of ten-thousandths, little-endian
};

constexpr char letterOf(FieldType type) { return static_cast<char>(type); }

// A type is its letter: it compares with the letter a file or a caller names.
constexpr bool operator==(FieldType type, char letter) { return letterOf(type) == letter; }

inline std::ostream& operator<<(std::ostream& out, FieldType type) { return out << letterOf(type); }

// The types whose values read as numbers rather than as text.
constexpr bool isNumeric(FieldType type) {
  switch (type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::Double:
    case FieldType::Binary:
    case FieldType::Currency:
      return true;
    default:
      return false;
  }
}

namespace format {

// The header's first 32 bytes, alike at every level.
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kLastUpdateAt = 1;    // years since 1900, month, day: a byte each
inline constexpr std::size_t kRecordCountAt = 4;   // 32-bit little-endian
inline constexpr std::size_t kHeaderLengthAt = 8;  // 16-bit little-endian: the first record's start
inline constexpr std::size_t kRecordLengthAt = 10;  // 16-bit little-endian, the flag byte included
inline constexpr std::size_t kProductionIndexAt = 28;  // nonzero when an .MDX belongs to the table
inline constexpr std::size_t kLanguageDriverAt = 29;

// How a level lays its header out: the fixed part, one descriptor per field,
// then the terminator.
struct HeaderForm {
  std::size_t fixedSize;
  std::size_t descriptorSize;
  // Within a descriptor: the name area (NUL-padded) at its start, then where
  // the type letter, the width and the decimals lie.
  std::size_t nameSize;
  std::size_t typeAt;
  std::size_t lengthAt;
  std::size_t decimalsAt;
};
inline constexpr HeaderForm kDBaseHeader{32, 32, 11, 11, 16, 17};  // III+, IV and FoxPro
inline constexpr HeaderForm kLevel7Header{68, 48, 32, 32, 33, 34};

// Level 7 names its language driver in the fixed part, NUL-padded.
inline constexpr std::size_t kDriverNameAt = 32;
inline constexpr std::size_t kDriverNameSize = 32;
// A level 7 name ends with a NUL inside its area.
inline constexpr std::size_t kMaxFieldNameLength = kLevel7Header.nameSize - 1;

// What the writer states: level 7 without a memo file, Windows ANSI
// (code page 1252).
inline constexpr char kLevel7Version = '\x04';
inline constexpr char kWindowsAnsiDriver = '\x57';
inline constexpr std::string_view kWindowsAnsiDriverName = "DBWINUS0";

inline constexpr char kHeaderTerminator = '\x0D';
inline constexpr char kEndOfFile = '\x1A';
// A record's first byte.
inline constexpr char kLiveRecord = ' ';
inline constexpr char kDeletedRecord = '*';
// What fills an empty field that is not a level 7 binary number.
inline constexpr char kBlank = ' ';

}  // namespace format

// Each field type with the way it stores a value: its letter, its width where
// the level fixes one, and the encode/decode pair (decode only for the types
// the writer never makes). A decoded empty value is nullopt.
namespace field {

// Windows-1252 text padded with blanks; a longer text is cut to the width.
struct Character {
  static constexpr FieldType kType = FieldType::Character;
  static void encode(char* out, std::size_t width, std::string_view cp1252) {
    const std::size_t used = std::min(cp1252.size(), width);
    if (used > 0) std::memcpy(out, cp1252.data(), used);
    std::memset(out + used, format::kBlank, width - used);
  }
  static std::string_view decode(std::string_view stored) { return text::trimRight(stored); }
};

// T or F; readers also take Y and N in either case. Anything else (the blank
// of an empty field) is no value.
struct Logical {
  static constexpr FieldType kType = FieldType::Logical;
  static constexpr std::size_t kWidth = 1;
  static constexpr char encode(bool value) { return value ? 'T' : 'F'; }
  static constexpr std::optional<bool> decode(char stored) {
    switch (stored) {
      case 'T':
      case 't':
      case 'Y':
      case 'y':
        return true;
      case 'F':
      case 'f':
      case 'N':
      case 'n':
        return false;
      default:
        return std::nullopt;
    }
  }
};

// Level 7: big-endian with the sign bit flipped, so that the bytes sort as the
// numbers do. All zeros is no value, which leaves INT32_MIN the one number the
// level cannot store: it is written as no value.
struct Integer {
  static constexpr FieldType kType = FieldType::Integer;
  static constexpr std::size_t kWidth = 4;
  static constexpr std::uint32_t kSignBit = 0x80000000u;
  static void encode(char* out, std::int32_t value) {
    bytes::storeBigEndian32(out, static_cast<std::uint32_t>(value) ^ kSignBit);
  }
  static std::optional<std::int32_t> decode(const char* stored) {
    const std::uint32_t bits = bytes::loadBigEndian32(stored);
    if (bits == 0) return std::nullopt;
    return static_cast<std::int32_t>(bits ^ kSignBit);
  }
};

// Level 7: big-endian, a value with the sign bit clear gets it set and one
// with it set is inverted whole, so that the bytes sort as the numbers do.
// Deciding on the sign bit rather than "< 0" keeps -0.0 apart from the
// all-zero "no value"; a NaN comes back with its own bits.
struct Double {
  static constexpr FieldType kType = FieldType::Double;
  static constexpr std::size_t kWidth = 8;
  static constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
  static void encode(char* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    bytes::storeBigEndian64(out, (bits & kSignBit) != 0 ? ~bits : bits | kSignBit);
  }
  static std::optional<double> decode(const char* stored) {
    const std::uint64_t bits = bytes::loadBigEndian64(stored);
    if (bits == 0) return std::nullopt;
    return std::bit_cast<double>((bits & kSignBit) != 0 ? bits & ~kSignBit : ~bits);
  }
};

// N and F: a number as text with a '.' for decimals, blanks around it; blank
// is no value. Throws thp::Error for text that is no number.
struct Numeric {
  static std::optional<double> decode(std::string_view stored) {
    const std::string_view value = text::trim(stored);
    if (value.empty()) return std::nullopt;
    return numbers::toDouble(value, '.');
  }
};

// YYYYMMDD as text; blank is no value, shown as the empty text.
struct Date {
  static constexpr FieldType kType = FieldType::Date;
  static std::string_view decode(std::string_view stored) {
    return text::trimRight(stored).empty() ? std::string_view{} : stored;
  }
};

// The other levels' binary numbers, read only.

// dBase IV's and FoxPro's 'I': little-endian two's complement, with no
// "no value".
struct LittleEndianInteger {
  static constexpr FieldType kType = FieldType::Integer;
  static constexpr std::size_t kWidth = 4;
  static std::int32_t decode(const char* stored) {
    return static_cast<std::int32_t>(bytes::loadLittleEndian32(stored));
  }
};

// FoxPro's 'B': an IEEE double, little-endian.
struct FoxProDouble {
  static constexpr FieldType kType = FieldType::Binary;
  static constexpr std::size_t kWidth = 8;
  static double decode(const char* stored) {
    return std::bit_cast<double>(bytes::loadLittleEndian64(stored));
  }
};

// FoxPro's 'Y': a 64-bit count of ten-thousandths, little-endian.
struct Currency {
  static constexpr FieldType kType = FieldType::Currency;
  static constexpr std::size_t kWidth = 8;
  static double decode(const char* stored) {
    return static_cast<double>(static_cast<std::int64_t>(bytes::loadLittleEndian64(stored))) /
           10000.0;
  }
};

}  // namespace field

// The width level 7 fixes for a type; 0 where the table's layout chooses it.
constexpr std::size_t fixedWidth(FieldType type) {
  switch (type) {
    case FieldType::Logical:
      return field::Logical::kWidth;
    case FieldType::Integer:
      return field::Integer::kWidth;
    case FieldType::Double:
      return field::Double::kWidth;
    default:
      return 0;
  }
}

// The byte an empty field of the type holds at level 7: zeros for the binary
// numbers, which read as no value; blanks for the rest.
constexpr char emptyFill(FieldType type) {
  return type == FieldType::Integer || type == FieldType::Double ? '\0' : format::kBlank;
}

}  // namespace thp::dbf
