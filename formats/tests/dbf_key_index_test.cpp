// The key index and the lookups built on it: exact, first-record lookups over
// a field or over keys the caller gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/test_files.hpp"
#include "formats/dbf/key_index.hpp"
#include "formats/dbf/table.hpp"

namespace thp::dbf {
namespace {

using testing::ScratchDir;
using testing::writeFile;
using testsupport::FieldSpec;

// A dBase III+ header; the records are spelled out by each test.
std::string dbase3(std::uint32_t count, const std::vector<FieldSpec>& fields) {
  return testsupport::dbfHeader({.fields = fields, .recordCount = count});
}

// The record find() names for a key, if any.
std::optional<std::size_t> recordOf(const KeyIndex& index, std::string_view key) {
  const auto found = index.find(key);
  return found ? std::optional<std::size_t>(found->record()) : std::nullopt;
}

TEST(DbfKeyIndexTest, FirstRecordWithExactlyTheKey) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  writeFile(file, dbase3(8, {{"COD", 'C', 5}}) + "*ZZZ  " + " ABC  " + " abc  " + " ABC  " +
                      "      " + " B    " + "      " + " AB" + std::string(3, '\0') + "\x1A");
  Table table = Table::open(file, Access::Shared);
  const KeyIndex index(table, 0);
  const Table moved = std::move(table);  // the index points into data that moves along
  ASSERT_EQ(moved.recordCount(), 7u);
  const struct {
    const char* key;
    std::optional<std::size_t> record;
  } cases[] = {
      {"ABC", 0},              // first of two
      {"abc", 1},              // case matters
      {"", 3},                 // the first empty value
      {"B", 4},                // stored with trailing blanks
      {"AB", 6},               // stored with trailing NULs
      {"ABC ", std::nullopt},  // the key is not trimmed
      {"A", std::nullopt},     // no prefix matches
      {"ZZZ", std::nullopt},   // deleted
  };
  for (const auto& c : cases) EXPECT_EQ(recordOf(index, c.key), c.record) << '"' << c.key << '"';
  EXPECT_EQ(moved.rawText(*recordOf(index, "abc"), 0), "abc");
}

TEST(DbfKeyIndexTest, FoundRecordsCarryTheirValuesAsStored) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  const std::vector<FieldSpec> fields = {{"COD", 'C', 4}, {"ID", 'C', 6}, {"NOTE", 'C', 3}};
  writeFile(file, dbase3(5, fields) + " K1  ID1   ab " + "*K2  DEL   xx " + " K2  ID2      " +
                      " K1  OTHER zz " + " K3  I" + std::string(1, '\0') + "D   " +
                      std::string(3, '\0') + "\x1A");
  std::optional<KeyIndex> index;
  {
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.recordCount(), 4u);
    index.emplace(table, 0, std::vector<std::size_t>{1, 2});
  }  // the index keeps what it needs of the table
  const auto k1 = index->find("K1");
  ASSERT_TRUE(k1.has_value());
  EXPECT_EQ(k1->record(), 0u);  // the first of two
  EXPECT_EQ(k1->value(0), "ID1");
  EXPECT_EQ(k1->value(1), "ab");
  const auto k2 = index->find("K2");
  ASSERT_TRUE(k2.has_value());
  EXPECT_EQ(k2->record(), 1u);  // the deleted record is not counted
  EXPECT_EQ(k2->value(0), "ID2");
  EXPECT_EQ(k2->value(1), "");
  const auto k3 = index->find("K3");
  ASSERT_TRUE(k3.has_value());
  EXPECT_EQ(k3->value(0), std::string_view("I\0D", 3));  // only the trailing NULs go
  EXPECT_EQ(k3->value(1), "");
  EXPECT_THROW(k3->value(2), std::out_of_range);
  EXPECT_FALSE(index->find("K4").has_value());
  EXPECT_FALSE(index->find("k1").has_value());
  EXPECT_EQ(recordOf(*index, "K3"), 3u);
}

TEST(DbfKeyIndexTest, ManyKeysEachFindTheirFirstRecord) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  std::string records;
  const std::size_t count = 3000;
  for (std::size_t i = 0; i < count; ++i) {
    // Keys repeat every 1000 records and differ only in their last characters.
    const std::string key = "MAT" + std::to_string(i % 1000);
    const std::string id = std::to_string(i);
    records += " " + key + std::string(10 - key.size(), ' ') + id + std::string(6 - id.size(), ' ');
  }
  writeFile(file, dbase3(static_cast<std::uint32_t>(count), {{"COD", 'C', 10}, {"ID", 'C', 6}}) +
                      records + "\x1A");
  const Table table = Table::open(file, Access::Shared);
  const KeyIndex index(table, 0, {1});
  for (std::size_t k = 0; k < 1000; ++k) {
    const auto found = index.find("MAT" + std::to_string(k));
    ASSERT_TRUE(found.has_value()) << k;
    EXPECT_EQ(found->record(), k);
    EXPECT_EQ(found->value(0), std::to_string(k));
  }
  EXPECT_FALSE(index.find("MAT1000").has_value());
  EXPECT_FALSE(index.find("MAT").has_value());
  EXPECT_FALSE(index.find("").has_value());
}

TEST(DbfLookupTest, TheEmptyKeyNamesNoRecord) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  writeFile(file, dbase3(3, {{"COD", 'C', 3}, {"ID", 'C', 3}}) + "    E  " + " A  ID " + "    E2 " +
                      "\x1A");
  const Table table = Table::open(file, Access::Shared);
  ASSERT_TRUE(KeyIndex(table, 0).find("").has_value());  // the index itself finds it

  const Lookup lookup(table, 0, {1});
  EXPECT_FALSE(lookup.find("").has_value());
  const auto found = lookup.find("A");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->record(), 1u);
  EXPECT_EQ(found->value(0), "ID");
}

TEST(DbfLookupTest, KeysTheCallerGivesReplaceTheFieldsCutValues) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  // Both identifiers were cut to MATER when stored; the third had none.
  writeFile(file, dbase3(3, {{"ID", 'C', 5}, {"COD", 'C', 2}}) + " MATERM1" + " MATERM2" +
                      "      X " + "\x1A");
  const Table table = Table::open(file, Access::Shared);
  const Lookup lookup(table, std::vector<std::string>{"MATERIA1", "MATERIA2", ""}, {1});
  const auto second = lookup.find("MATERIA2");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->record(), 1u);
  EXPECT_EQ(second->value(0), "M2");
  EXPECT_FALSE(lookup.find("MATER").has_value());  // the stored value is no key
  EXPECT_FALSE(lookup.find("").has_value());

  EXPECT_THROW(Lookup(table, std::vector<std::string>{"MATERIA1"}, {}), std::logic_error);
}

}  // namespace
}  // namespace thp::dbf
