// Each field type's encode/decode pair, at the values where a form breaks:
// the ends of the ranges, the signs, zero and the all-zero "no value".
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbf/test_files.hpp"
#include "formats/dbf/table_format.hpp"

namespace thp::dbf {
namespace {

using testing::bytes;

// Checks that the encoded strings are in non-decreasing order when compared byte by byte as
// unsigned values, the order a byte-wise index would give them; equal neighbours pass because
// std::is_sorted rejects only a strictly smaller successor.
bool sortedAsBytes(const std::vector<std::string>& stored) {
  return std::is_sorted(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // The cast matters because char may be signed, and then a byte of 0x80 or more would compare
      // below 0x7F and a correct encoding would be rejected.
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
}

TEST(DbfFieldFormatTest, SortableIntegersComeBackAndSortAsNumbers) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  std::vector<std::string> stored;
  // The list is in ascending numeric order, so sortedAsBytes below proves that byte order matches
  // numeric order; kMin + 1 is the lowest value that still round-trips.
  for (const std::int32_t value : {kMin + 1, -2, -1, 0, 1, kMax}) {
    std::string out(field::Integer::kWidth, '?');
    field::Integer::encode(out.data(), value);
    EXPECT_EQ(field::Integer::decode(out.data()), value) << value;
    stored.push_back(out);
  }
  EXPECT_TRUE(sortedAsBytes(stored));
  // The third entry of the list is -1, and its stored form is pinned exactly so that the test
  // checks the bytes and not only their order.
  EXPECT_EQ(stored[2], bytes({0x7F, 0xFF, 0xFF, 0xFF}));  // -1

  // The one number the level cannot hold is stored as no value.
  std::string out(4, '?');
  field::Integer::encode(out.data(), kMin);
  EXPECT_EQ(out, std::string(4, '\0'));
  // Decoding the all-zero field gives no value, so kMin cannot be told apart from an unset field.
  EXPECT_EQ(field::Integer::decode(out.data()), std::nullopt);
}

TEST(DbfFieldFormatTest, SortableDoublesComeBackBitForBit) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The values are ascending and include both zeros and the smallest subnormals of each sign, so
  // the sort check covers every sign and magnitude boundary.
  const double values[] = {-kInf, std::numeric_limits<double>::lowest(),      -2.5,
                           -1.0,  -std::numeric_limits<double>::denorm_min(), -0.0,
                           0.0,   std::numeric_limits<double>::denorm_min(),  0.1,
                           1.0,   std::numeric_limits<double>::max(),         kInf};
  std::vector<std::string> stored;
  for (const double value : values) {
    std::string out(field::Double::kWidth, '?');
    field::Double::encode(out.data(), value);
    // An all-zero field decodes as no value, so every real value, 0.0 included, has to encode to
    // some other bytes.
    EXPECT_NE(out, std::string(8, '\0')) << value << " must not read as no value";
    const std::optional<double> back = field::Double::decode(out.data());
    ASSERT_TRUE(back.has_value()) << value;
    // Comparing bit patterns instead of doubles keeps -0.0 distinct from 0.0, and it lets NaN,
    // which never equals itself, be checked in the loop below.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << value;
    stored.push_back(out);
  }
  EXPECT_TRUE(sortedAsBytes(stored));

  // A NaN of either sign is stored as it is and comes back a NaN of that sign.
  for (const double nan :
       {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
    char out[8];
    field::Double::encode(out, nan);
    const std::optional<double> back = field::Double::decode(out);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(nan));
  }
  EXPECT_EQ(field::Double::decode(std::string(8, '\0').data()), std::nullopt);
}

TEST(DbfFieldFormatTest, LogicalLetters) {
  EXPECT_EQ(field::Logical::encode(true), 'T');
  EXPECT_EQ(field::Logical::encode(false), 'F');
  const struct {
    char stored;
    std::optional<bool> value;
  } cases[] = {{'T', true},         {'t', true},         {'Y', true},          {'y', true},
               {'F', false},        {'f', false},        {'N', false},         {'n', false},
               {' ', std::nullopt}, {'?', std::nullopt}, {'\0', std::nullopt}, {'1', std::nullopt}};
  // Either case of T and Y reads true and either case of F and N reads false; anything else,
  // including a blank, a NUL or a digit, reads as no value.
  for (const auto& c : cases) EXPECT_EQ(field::Logical::decode(c.stored), c.value) << c.stored;
}

TEST(DbfFieldFormatTest, CharacterIsCutOrPaddedAndReadsTrimmed) {
  const struct {
    std::string value;
    std::string stored;
    std::string read;
  } cases[] = {{"Ana", "Ana   ", "Ana"},
               {"Mu\xF1oz Garc\xED"
                "a",
                "Mu\xF1oz ", "Mu\xF1oz"},
               {"", "      ", ""},
               {" x ", " x    ", " x"}};
  for (const auto& c : cases) {
    std::string out(6, '?');
    // Each case writes into a six-byte field filled with '?', so any byte the encoder leaves
    // untouched would show in the comparison.
    field::Character::encode(out.data(), out.size(), c.value);
    EXPECT_EQ(out, c.stored) << c.value;
    EXPECT_EQ(field::Character::decode(out), c.read) << c.value;
  }
  // Decoding trims trailing NULs as it trims trailing blanks, while leading blanks, as in the last
  // case above, are kept.
  EXPECT_EQ(field::Character::decode(std::string("ab\0\0", 4)), "ab");  // NUL padding too
}

// What the other levels store, as other programs write it; read only.
TEST(DbfFieldFormatTest, TextAndLittleEndianFormsOfTheOtherLevels) {
  EXPECT_EQ(field::Numeric::decode("  12.50"), 12.5);
  EXPECT_EQ(field::Numeric::decode("-0.5 "), -0.5);
  EXPECT_EQ(field::Numeric::decode("     "), std::nullopt);
  // Numeric text may have blanks around it, but a comma as separator throws Error instead of
  // giving no value.
  EXPECT_THROW(field::Numeric::decode(" 1,5"), Error);

  EXPECT_EQ(field::Date::decode("20240229"), "20240229");
  // Date text comes back unchanged, and an all-blank date reads as an empty string.
  EXPECT_EQ(field::Date::decode("        "), "");

  EXPECT_EQ(field::LittleEndianInteger::decode(bytes({0xFF, 0xFF, 0xFF, 0xFF}).data()), -1);
  EXPECT_EQ(field::LittleEndianInteger::decode(bytes({0, 0, 0, 0x80}).data()),
            std::numeric_limits<std::int32_t>::min());
  // Unlike the sortable Integer form, four zero bytes are the value 0 here, not no value, and the
  // lowest int32 can be read.
  EXPECT_EQ(field::LittleEndianInteger::decode(bytes({0, 0, 0, 0}).data()), 0);
  EXPECT_EQ(field::FoxProDouble::decode(bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}).data()), 1.5);
  EXPECT_EQ(field::FoxProDouble::decode(bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0}).data()), -2.5);
  // Ten-thousandths: 15000 is 1.5, -10000 is -1.
  EXPECT_EQ(field::Currency::decode(bytes({0x98, 0x3A, 0, 0, 0, 0, 0, 0}).data()), 1.5);
  EXPECT_EQ(field::Currency::decode(bytes({0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).data()),
            -1.0);
}

}  // namespace
}  // namespace thp::dbf
