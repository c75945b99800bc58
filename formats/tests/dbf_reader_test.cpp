/*
 * Tests that Table::open reads dBase III+/IV, FoxPro and level 7 files built with the header
 * helper, exposing field descriptors and only live records through text, rawText, integer, number
 * and isBinary. Deleted records are skipped, and record indices count live records only. The
 * record count is the smaller of the header's count and the whole records the file length holds.
 * Damaged files, values that do not parse, missing files and a second exclusive open must throw
 * Error; errorOf turns each into its message so the expected text can be compared directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "dbf/test_files.hpp"
#include "formats/dbf/table.hpp"
#include "storage/retry.hpp"

// The fixtures are composed byte by byte, independently of our writer.
namespace thp::dbf {
namespace {

using testing::bytes;
using testing::putLE;
using testing::ScratchDir;
using testing::writeFile;
using testsupport::DbfLevel;
using testsupport::FieldSpec;

// A header of the given version byte: dBase III+/IV and FoxPro with 32-byte
// descriptors, level 7 with 48-byte ones; the trailer is FoxPro's backlink or
// level 7's field properties block, which the header length covers.
std::string header(int version, std::uint32_t count, const std::vector<FieldSpec>& fields,
                   std::optional<std::string> trailer = std::nullopt) {
  // The version byte goes straight in as the level, and that is how each test picks the descriptor
  // size and the handling of the trailer.
  return testsupport::dbfHeader({.level = static_cast<DbfLevel>(version),
                                 .fields = fields,
                                 .recordCount = count,
                                 .trailer = std::move(trailer)});
}

// Returns the message of the Error that the action throws, or "(no error)" if none is thrown, so a
// missing throw fails the string comparison with a readable value; exceptions of other types
// propagate.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(DbfTableTest, ReadsDbaseIIIPlus) {
  ScratchDir dir;
  const auto file = dir / "ALUMNOS.DBF";
  const std::vector<FieldSpec> fields = {{"NOMBRE", 'C', 8},
                                         {"CANTIDAD", 'N', 7, 2},
                                         {"FECHA", 'D', 8},
                                         {"ACTIVO", 'L', 1},
                                         {"CODIGO", 'N', 4}};
  // Each record is 29 bytes: the deletion flag plus fields of 8, 7, 8, 1 and 4 bytes; the second
  // record starts with '*' and is deleted.
  writeFile(file, header(0x03, 4, fields) +  //
                      " Ana       12.5020240517T  42" + "*Borrado    1.0020240101F   1" +
                      " Mu\xF1oz     -3.25        ?    " + "                         -123" +
                      "\x1A");
  const Table table = Table::open(file, Access::Shared);

  ASSERT_EQ(table.fields().size(), 5u);
  // Offsets count from the first field byte, not from the deletion flag: 0, then 0+8=8, 8+7=15,
  // 15+8=23 and 23+1=24.
  const struct {
    const char* name;
    char type;
    std::size_t offset, length, decimals;
  } expectedFields[] = {{"NOMBRE", 'C', 0, 8, 0},
                        {"CANTIDAD", 'N', 8, 7, 2},
                        {"FECHA", 'D', 15, 8, 0},
                        {"ACTIVO", 'L', 23, 1, 0},
                        {"CODIGO", 'N', 24, 4, 0}};
  for (std::size_t i = 0; i < 5; ++i) {
    const FieldInfo& f = table.fields()[i];
    EXPECT_EQ(f.name, expectedFields[i].name);
    EXPECT_EQ(f.type, expectedFields[i].type);
    EXPECT_EQ(f.offset, expectedFields[i].offset) << f.name;
    EXPECT_EQ(f.length, expectedFields[i].length) << f.name;
    EXPECT_EQ(f.decimals, expectedFields[i].decimals) << f.name;
  }

  ASSERT_EQ(table.recordCount(), 3u);  // the deleted one is skipped
  // The second live record has a blank date and '?' as its logical, and both read as empty; text
  // drops trailing decimal zeros and uses the given separator, so "12.50" becomes "12,5".
  const char* texts[3][5] = {{"Ana", "12,5", "20240517", "T", "42"},
                             {"Mu\xF1oz", "-3,25", "", "", ""},
                             {"", "", "", "", "-123"}};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t f = 0; f < 5; ++f)
      EXPECT_EQ(table.text(r, f, ','), texts[r][f]) << r << "," << f;
  EXPECT_EQ(table.rawText(1, 0), "Mu\xF1oz");
  EXPECT_EQ(table.integer(0, 1), 13);  // 12.50 rounded to nearest
  EXPECT_EQ(table.integer(1, 1), -3);
  // A blank numeric field reads as 0 through integer and number, but as "" through text.
  EXPECT_EQ(table.integer(2, 1), 0);
  EXPECT_EQ(table.integer(2, 4), -123);
  EXPECT_EQ(table.number(0, 1, ','), 12.5);
  EXPECT_EQ(table.number(2, 1, ','), 0.0);

  // Field lookup ignores case but needs the whole name, so "FECH" finds nothing; findField then
  // returns nullopt while field throws.
  EXPECT_EQ(table.findField("cantidad"), 1u);
  EXPECT_EQ(table.findField("Fecha"), 2u);
  EXPECT_EQ(table.findField("FECH"), std::nullopt);
  EXPECT_EQ(table.field("codigo"), 4u);
  EXPECT_EQ(errorOf([&] { table.field("CURSO"); }),
            "El campo CURSO no existe en la tabla " + file.string());
}

TEST(DbfTableTest, SkipsMemoFieldsOfDbaseIV) {
  ScratchDir dir;
  const auto file = dir / "NOTAS.DBF";
  for (const int version : {0x43, 0x63, 0x83, 0x8B, 0xCB}) {
    SCOPED_TRACE(version);
    writeFile(file, header(version, 1, {{"ID", 'N', 3}, {"NOTAS", 'M', 10}, {"NOMBRE", 'C', 4}}) +
                        "   7        12Luis\x1A");
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(table.text(0, 0, '.'), "7");
    EXPECT_EQ(table.text(0, 1, '.'), "");
    EXPECT_EQ(table.text(0, 2, '.'), "Luis");
  }
}

TEST(DbfTableTest, ReadsFoxPro) {
  ScratchDir dir;
  const auto file = dir / "PRECIOS.DBF";
  const std::vector<FieldSpec> fields = {{"ID", 'I', 4},
                                         {"PRECIO", 'B', 8, 2},
                                         {"NOMBRE", 'C', 5},
                                         {"IMPORTE", 'Y', 8, 4},
                                         {"LARGO", 'C', 300}};  // width beyond one byte
  std::string backlink = "..\\datos\\escuela.dbc";
  // The backlink trailer is padded with NULs to 263 bytes, and the header length has to cover it
  // before the records start.
  backlink.resize(263, '\0');
  // Records are 326 bytes: the flag, then 4+8+5+8+300; the deleted one is '*' followed by 325
  // filler bytes, so it keeps exactly that length.
  const std::string records =
      " " + bytes({0xFE, 0xFF, 0xFF, 0xFF}) + bytes({0, 0, 0, 0, 0, 0, 0x04, 0x40}) + "Eva  " +
      bytes({0x4E, 0x61, 0xBC, 0, 0, 0, 0, 0}) + std::string(299, 'x') + "y" +  //
      "*" + std::string(325, '*') +                                             //
      " " + bytes({0, 0, 0, 0}) + bytes({0, 0, 0, 0, 0, 0, 0, 0}) + "     " +
      bytes({0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + std::string(300, ' ') + "\x1A";

  for (const int version : {0x30, 0x31, 0x32}) {
    SCOPED_TRACE(version);
    writeFile(file, header(version, 3, fields, backlink) + records);
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.recordCount(), 2u);
    EXPECT_EQ(table.fields()[4].length, 300u);
    // LARGO starts at 4+8+5+8 = 25, and its 300-byte width must come through even though it does
    // not fit in one byte.
    EXPECT_EQ(table.fields()[4].offset, 25u);
    // In the second live record the integer and double fields are all zero bytes and read "0", not
    // empty, and the currency field reads "-1".
    const char* texts[2][5] = {{"-2", "2,5", "Eva", "1234,5678", ""}, {"0", "0", "", "-1", ""}};
    for (std::size_t r = 0; r < 2; ++r)
      for (std::size_t f = 0; f < 4; ++f)
        EXPECT_EQ(table.text(r, f, ','), texts[r][f]) << r << "," << f;
    EXPECT_EQ(table.rawText(0, 4), std::string(299, 'x') + "y");
    EXPECT_EQ(table.integer(0, 0), -2);
    // PRECIO holds 2.5, and integer rounds it to 3.
    EXPECT_EQ(table.integer(0, 1), 3);
    EXPECT_EQ(table.number(0, 3, '.'), 1234.5678);
    EXPECT_EQ(table.integer(1, 3), -1);
    // Only the two character fields, 2 and 4, are not binary.
    for (std::size_t f = 0; f < 5; ++f) EXPECT_EQ(table.isBinary(f), f != 2 && f != 4) << f;
  }
}

// Before Visual FoxPro: no backlink, and B is a memo-like field that is skipped.
TEST(DbfTableTest, ReadsFoxPro2) {
  ScratchDir dir;
  const auto file = dir / "VIEJA.DBF";
  for (const int version : {0xF5, 0xFB}) {
    SCOPED_TRACE(version);
    // For these versions the B field is skipped like a memo field, so it reads "" and does not
    // count as binary.
    writeFile(file, header(version, 1, {{"ID", 'N', 3}, {"DATOS", 'B', 10}, {"NOMBRE", 'C', 3}}) +
                        "   5         3Eva\x1A");
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(table.integer(0, 0), 5);
    EXPECT_EQ(table.text(0, 1, '.'), "");
    EXPECT_EQ(table.text(0, 2, '.'), "Eva");
    EXPECT_FALSE(table.isBinary(1));
  }
}

TEST(DbfTableTest, ReadsLevel7) {
  ScratchDir dir;
  const auto file = dir / "SESIONES.DBF";
  const std::vector<FieldSpec> fields = {{"SESION_ORDEN", 'I', 4},
                                         {"PESO", 'O', 8},
                                         {"DESCRIPCION_LARGA", 'C', 12},
                                         {"ACTIVO", 'L', 1},
                                         {"CANTIDAD", 'N', 5, 1}};
  // A standard-properties header naming one property, and its data: the
  // records begin only after it.
  const std::string properties =
      bytes({1,    0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 40, 0, 1, 0, 1, 0,
             0x02, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0});
  // Records are 30 bytes: the flag, then 4+8+12+1+5. The second has zero bytes in its binary
  // fields and blanks elsewhere, and the third is deleted.
  const std::string records = " " + bytes({0x80, 0, 0, 0x2A}) +
                              bytes({0xC0, 0x04, 0, 0, 0, 0, 0, 0}) + "Primera     " + "T" +
                              "  1.5" +  //
                              " " + bytes({0, 0, 0, 0}) + bytes({0, 0, 0, 0, 0, 0, 0, 0}) +
                              std::string(12, ' ') + " " + "     " +  //
                              "*" + bytes({0x80, 0, 0, 9}) + bytes({0xBF, 0xF0, 0, 0, 0, 0, 0, 0}) +
                              "Borrada     " + "T" + "  9.0" +  //
                              " " + bytes({0x7F, 0xFF, 0xFF, 0xFF}) +
                              bytes({0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) +
                              "x           " + "F" + " -0.5" + "\x1A";

  // Both version bytes must be read as level 7, with the same properties trailer and the same
  // records.
  for (const int version : {0x04, 0x8C}) {
    SCOPED_TRACE(version);
    writeFile(file, header(version, 4, fields, properties) + records);
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.fields().size(), 5u);
    EXPECT_EQ(table.fields()[2].name, "DESCRIPCION_LARGA");
    // The 17-character name comes through whole in the 48-byte descriptor; CANTIDAD starts at
    // 4+8+12+1 = 25.
    EXPECT_EQ(table.fields()[4].offset, 25u);
    ASSERT_EQ(table.recordCount(), 3u);
    // In level 7, binary fields of all zero bytes read as "", the no-value form, unlike the FoxPro
    // integer, where zero reads "0".
    const char* texts[3][5] = {{"42", "2,5", "Primera", "T", "1,5"},
                               {"", "", "", "", ""},
                               {"-1", "-2,5", "x", "F", "-0,5"}};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t f = 0; f < 5; ++f)
        EXPECT_EQ(table.text(r, f, ','), texts[r][f]) << r << "," << f;
    EXPECT_EQ(table.integer(0, 0), 42);
    EXPECT_EQ(table.integer(1, 0), 0);
    EXPECT_EQ(table.integer(2, 1), -3);  // -2.5 rounds away from zero
    EXPECT_EQ(table.number(2, 1, '.'), -2.5);
    EXPECT_EQ(table.number(1, 1, '.'), 0.0);
    EXPECT_EQ(table.findField("sesion_orden"), 0u);
    for (std::size_t f = 0; f < 5; ++f) EXPECT_EQ(table.isBinary(f), f < 2) << f;
  }
}

TEST(DbfTableTest, RecordCountFollowsTheFileLengthUpToTheHeaderCount) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  const struct {
    std::uint32_t headerCount;
    int written;
    std::string tail;
    std::size_t expected;
  } cases[] = {
      {3, 3, "\x1A", 3},                      // as it should be
      {3, 3, "", 3},                          // no end-of-file mark
      {10, 2, "\x1A", 2}, {10, 2, " ab", 2},  // a record cut short
      {1, 3, "\x1A", 1},                      // more on disk than the header says: the count rules
      {0, 2, "\x1A", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.headerCount << " / " << c.written << " / " << c.tail.size());
    std::string content = header(0x03, c.headerCount, {{"COD", 'C', 3}});
    // Each record is 4 bytes: a blank flag and a three-character value such as "R0 ", which reads
    // back trimmed as "R0".
    for (int i = 0; i < c.written; ++i) content += " R" + std::to_string(i) + " ";
    writeFile(file, content + c.tail);
    const Table table = Table::open(file, Access::Shared);
    ASSERT_EQ(table.recordCount(), c.expected);
    if (c.expected > 0) {
      // Reading the last counted record shows that the count ends on a whole record; for example,
      // with a header count of 10, two records and " ab", index 1 is "R1" and the partial third
      // record is dropped.
      EXPECT_EQ(table.rawText(c.expected - 1, 0), "R" + std::to_string(c.expected - 1));
    }
  }
}

TEST(DbfTableTest, DamagedFilesAreClearErrors) {
  ScratchDir dir;
  const auto file = dir / "ROTA.DBF";
  // A valid one-field file, which each case below damages in one place.
  const std::string good = header(0x03, 1, {{"COD", 'C', 3}}) + " ABC\x1A";
  // Returns a copy of good with a little-endian value written at a byte offset. Offset 0 is the
  // version, 8 the two-byte header length and 10 the two-byte record length. The descriptor at 32
  // holds the name first, with its length byte 16 bytes further on.
  const auto with = [&](std::size_t at, std::uint64_t value, std::size_t width) {
    std::string out = good;
    putLE(out, at, value, width);
    return out;
  };
  const std::string twoFields = header(0x03, 1, {{"A", 'C', 3}, {"B", 'C', 3}}) + " ABCDEF";
  std::string cutDescriptor = twoFields;
  // A header length of 84 ends the header 20 bytes into the second descriptor, which starts at 64.
  putLE(cutDescriptor, 8, 32 + 32 + 20, 2);
  std::string noFields = good;
  // A terminator where the first descriptor would start leaves a header with no fields.
  noFields[32] = '\x0D';
  std::string noTerminator = twoFields;  // the descriptors fill the header exactly
  // The two-field header is 97 bytes with the terminator at 96; blanking it and shrinking the
  // length to 96 leaves descriptors that fill the header with no terminator.
  noTerminator[96] = ' ';
  putLE(noTerminator, 8, 96, 2);
  const std::string level7 =
      header(0x04, 1, {{"N", 'I', 4}}, "") + " " + bytes({0x80, 0, 0, 1}) + "\x1A";
  std::string level7TooSmall = level7;
  // Level 7 has 68 header bytes before its 48-byte descriptors, so a length of 88 cuts the first
  // descriptor.
  putLE(level7TooSmall, 8, 68 + 20, 2);

  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the header", good.substr(0, 10)},
      {"unknown version 0x00", with(0, 0x00, 1)},
      {"unknown version 0x02", with(0, 0x02, 1)},
      {"unknown version 0x05", with(0, 0x05, 1)},
      {"header length too small", with(8, 32, 2)},
      {"header length beyond the file", with(8, 0xFFFF, 2)},
      {"record length 0", with(10, 0, 2)},
      {"record length below the fields", with(10, 3, 2)},
      {"field of length 0", with(32 + 16, 0, 1)},
      {"field without a name", with(32, 0, 1)},
      {"descriptor past the header", cutDescriptor},
      {"no fields", noFields},
      {"no terminator", noTerminator},
      {"level 7 shorter than its header", level7.substr(0, 50)},
      {"level 7 header length too small", level7TooSmall},
      {"level 7 integer of 2 bytes",
       [&] {
         std::string out = level7;
         // Byte 33 of a level 7 descriptor is the field length, here set to 2 for an 'I' field.
         out[68 + 33] = 2;
         return out;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(file, c.content);
    const std::string message = errorOf([&] { Table::open(file, Access::Shared); });
    // Only the common prefix that names the table is checked, so each case passes if open throws
    // an Error whose message contains it.
    EXPECT_NE(message.find("La tabla " + file.string() + " "), std::string::npos) << message;
  }
}

TEST(DbfTableTest, ContentThatIsNoNumberNamesTableRecordAndField) {
  ScratchDir dir;
  const auto file = dir / "MAL.DBF";
  // Each record is 19 bytes: the flag, the 12-byte CODIGO and the 6-byte TEXTO. The first record
  // is deleted, so the next one is reported as record 1.
  writeFile(file, header(0x03, 4, {{"CODIGO", 'N', 12}, {"TEXTO", 'C', 6}}) +
                      "*           1      " +  // deleted: record numbers count live ones
                      "          12aabc   " + " 999999999999  7   " + "         -2.5 1,5  " +
                      "\x1A");
  const std::string in = " en la tabla " + file.string() + ", registro ";
  const Table table = Table::open(file, Access::Shared);
  ASSERT_EQ(table.recordCount(), 3u);
  EXPECT_EQ(errorOf([&] { table.integer(0, 0); }),
            "'12a' no es un valor numérico válido" + in + "1, campo CODIGO");
  // A numeric field that does not parse fails through text as well, not only through integer.
  EXPECT_EQ(errorOf([&] { table.text(0, 0, '.'); }),
            "'12a' no es un valor numérico válido" + in + "1, campo CODIGO");
  EXPECT_EQ(errorOf([&] { table.integer(0, 1); }),
            "'abc' no es un valor entero válido" + in + "1, campo TEXTO");
  // Twelve nines do not fit in an int32, so integer fails while number still returns the value.
  EXPECT_EQ(errorOf([&] { table.integer(1, 0); }),
            "'999999999999' no es un valor entero válido" + in + "2, campo CODIGO");
  EXPECT_EQ(table.number(1, 0, '.'), 999999999999.0);
  EXPECT_EQ(table.integer(1, 1), 7);
  // -2.5 gives -3, rounding away from zero.
  EXPECT_EQ(table.integer(2, 0), -3);
  EXPECT_EQ(table.number(2, 1, ','), 1.5);
  // number takes only the separator passed in, so "1,5" parses with ',' and fails with '.'.
  EXPECT_EQ(errorOf([&] { table.number(2, 1, '.'); }),
            "'1,5' no es un valor punto flotante válido" + in + "3, campo TEXTO");
}

TEST(DbfTableTest, MissingFile) {
  ScratchDir dir;
  const auto file = dir / "NADA.DBF";
  EXPECT_EQ(errorOf([&] { Table::open(file, Access::Shared); }),
            "No existe la tabla " + file.string());
  // Both access modes give the same message for a missing file.
  EXPECT_EQ(errorOf([&] { Table::open(file, Access::Exclusive); }),
            "No existe la tabla " + file.string());
}

TEST(DbfTableTest, ExclusiveOpenHoldsTheTableForTheObjectsLifetime) {
  ScratchDir dir;
  const auto file = dir / "T.DBF";
  writeFile(file, header(0x03, 1, {{"COD", 'C', 3}}) + " ABC\x1A");
  const std::string inUse = "La tabla " + file.string() + " está en uso por otro programa";
  const platform::ScopedHoldBudget held(std::chrono::milliseconds(0));  // held throughout: no wait
  {
    Table first = Table::open(file, Access::Exclusive);
    EXPECT_EQ(errorOf([&] { Table::open(file, Access::Exclusive); }), inUse);
    const Table moved = std::move(first);  // the lock moves along
    EXPECT_EQ(errorOf([&] { Table::open(file, Access::Exclusive); }), inUse);
    // A shared open still succeeds while the exclusive lock is held.
    EXPECT_EQ(Table::open(file, Access::Shared).rawText(0, 0), "ABC");
  }
  // Leaving the block destroys moved, which releases the lock, so a new exclusive open succeeds.
  const Table again = Table::open(file, Access::Exclusive);
  EXPECT_EQ(again.rawText(0, 0), "ABC");
}

}  // namespace
}  // namespace thp::dbf
