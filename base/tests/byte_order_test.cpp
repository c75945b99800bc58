/*
 * Checks the byte-order helpers against a fixed eight-byte pattern and on boundary values that
 * must round-trip unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/byte_order.hpp"

namespace thp::bytes {
namespace {

// Bytes above 0x7F are where a signed char would leak its sign into the value.
TEST(ByteOrderTest, LoadsAndStoresEachWidthInItsOrder) {
  const std::string stored = "\x81\x02\xF3\x04\x05\xE6\x07\xF8";
  const char* p = stored.data();
  EXPECT_EQ(loadLittleEndian16(p), 0x0281u);
  // The same bytes read as wider values: each wider load keeps the narrower one in its low bytes.
  EXPECT_EQ(loadLittleEndian32(p), 0x04F30281u);
  EXPECT_EQ(loadLittleEndian64(p), 0xF807E60504F30281u);
  EXPECT_EQ(loadBigEndian32(p), 0x8102F304u);
  EXPECT_EQ(loadBigEndian64(p), 0x8102F30405E607F8u);

  std::string out(8, '\0');
  // Each store overwrites a prefix of out; the last, 64-bit store covers all eight bytes, so out
  // must then equal stored whole.
  storeLittleEndian16(out.data(), 0x0281);
  EXPECT_EQ(out.substr(0, 2), stored.substr(0, 2));
  storeLittleEndian32(out.data(), 0x04F30281u);
  EXPECT_EQ(out.substr(0, 4), stored.substr(0, 4));
  storeBigEndian32(out.data(), 0x8102F304u);
  EXPECT_EQ(out.substr(0, 4), stored.substr(0, 4));
  storeBigEndian64(out.data(), 0x8102F30405E607F8u);
  EXPECT_EQ(out, stored);
}

TEST(ByteOrderTest, ExtremesComeBackWhole) {
  char out[8];
  // Values on the sign boundary of a 32-bit integer, where a signed shift or cast would corrupt
  // the result.
  for (const std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    storeLittleEndian32(out, value);
    EXPECT_EQ(loadLittleEndian32(out), value);
    storeBigEndian32(out, value);
    EXPECT_EQ(loadBigEndian32(out), value);
  }
  for (const std::uint64_t value : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{1} << 63}) {
    storeBigEndian64(out, value);
    EXPECT_EQ(loadBigEndian64(out), value);
  }
}

}  // namespace
}  // namespace thp::bytes
