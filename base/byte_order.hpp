/*
 * Reads and writes unsigned integers of 16, 32 or 64 bits at a char pointer in an explicit byte
 * order, independent of the machine's. Each generic template builds or splits the value one byte
 * at a time, casting each char to unsigned char so a byte above 0x7F adds no sign bits. The
 * fixed-width wrappers below only pin the type, so a call cannot pick a width by accident. Callers
 * must supply sizeof(UInt) readable or writable bytes.
 */
#pragma once

// Fixed-width unsigned integers read from and written to bytes in a stated
// order, whatever the machine's own. Files that other programs read (the
// dBase tables) state their byte order; memory the program keeps to itself
// does not need these.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace thp::bytes {

template <class UInt>
constexpr UInt loadLittleEndian(const char* in) {
  static_assert(std::is_unsigned_v<UInt>);
  UInt value = 0;
  // Walks from the last byte down, shifting each in below the earlier ones: bytes 81 02 give
  // 0x0281.
  for (std::size_t i = sizeof(UInt); i-- > 0;)
    value = static_cast<UInt>((value << 8) | static_cast<unsigned char>(in[i]));
  return value;
}

template <class UInt>
constexpr UInt loadBigEndian(const char* in) {
  static_assert(std::is_unsigned_v<UInt>);
  UInt value = 0;
  // The first byte ends up most significant: bytes 81 02 F3 04 give 0x8102F304.
  for (std::size_t i = 0; i < sizeof(UInt); ++i)
    value = static_cast<UInt>((value << 8) | static_cast<unsigned char>(in[i]));
  return value;
}

template <class UInt>
constexpr void storeLittleEndian(char* out, UInt value) {
  static_assert(std::is_unsigned_v<UInt>);
  for (std::size_t i = 0; i < sizeof(UInt); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(value >> (8 * i)));
}

template <class UInt>
constexpr void storeBigEndian(char* out, UInt value) {
  static_assert(std::is_unsigned_v<UInt>);
  for (std::size_t i = 0; i < sizeof(UInt); ++i)
    out[sizeof(UInt) - 1 - i] = static_cast<char>(static_cast<unsigned char>(value >> (8 * i)));
}

constexpr std::uint16_t loadLittleEndian16(const char* in) {
  return loadLittleEndian<std::uint16_t>(in);
}
constexpr std::uint32_t loadLittleEndian32(const char* in) {
  return loadLittleEndian<std::uint32_t>(in);
}
constexpr std::uint64_t loadLittleEndian64(const char* in) {
  return loadLittleEndian<std::uint64_t>(in);
}
constexpr std::uint32_t loadBigEndian32(const char* in) { return loadBigEndian<std::uint32_t>(in); }
constexpr std::uint64_t loadBigEndian64(const char* in) { return loadBigEndian<std::uint64_t>(in); }

constexpr void storeLittleEndian16(char* out, std::uint16_t value) {
  storeLittleEndian(out, value);
}
constexpr void storeLittleEndian32(char* out, std::uint32_t value) {
  storeLittleEndian(out, value);
}
constexpr void storeBigEndian32(char* out, std::uint32_t value) { storeBigEndian(out, value); }
constexpr void storeBigEndian64(char* out, std::uint64_t value) { storeBigEndian(out, value); }

}  // namespace thp::bytes
