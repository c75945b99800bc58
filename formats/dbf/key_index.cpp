#include "formats/dbf/key_index.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "storage/platform.hpp"

namespace thp::dbf {
namespace {

// A hash for short keys: eight bytes at a time, then a final mix.
std::uint64_t hashKey(std::string_view key) noexcept {
  constexpr std::uint64_t k1 = 0xBF58476D1CE4E5B9ULL;
  constexpr std::uint64_t k2 = 0x94D049BB133111EBULL;
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
  const char* p = key.data();
  std::size_t n = key.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    h = (h ^ chunk) * k1;
    h ^= h >> 31;
  }
  if (n > 0) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, n);
    h = (h ^ chunk) * k1;
    h ^= h >> 31;
  }
  h *= k2;
  return h ^ (h >> 29);
}

}  // namespace

// An open-addressing table probed linearly and kept at most four fifths full.
// Each slot holds, in this order: the record number (kEmpty for a free slot),
// the key's length and bytes, then for each carried field its length and
// bytes, every text as rawText gives it. Widths are those of the longest text
// in each column, so a slot is seldom wider than a cache line's half.
struct KeyIndex::Impl {
  // Record numbers are below the header's 32-bit count, so never this one.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  using Length = std::uint16_t;  // field widths reach 65535 in FoxPro tables
  static_assert(std::numeric_limits<Length>::max() == kMaxKeyLength);

  std::size_t capacity = 0;
  std::size_t stride = 0;
  std::vector<std::size_t> columns;  // offset of each column (key first) within a slot
  std::vector<char> slots;

  std::size_t home(std::uint64_t hash) const {
    // The slot for a hash: its high half scaled to the capacity.
    return static_cast<std::size_t>(((hash >> 32) * capacity) >> 32);
  }
  static std::uint32_t recordAt(const char* slot) {
    std::uint32_t record;
    std::memcpy(&record, slot, sizeof record);
    return record;
  }
  std::string_view column(const char* slot, std::size_t c) const {
    Length length;
    std::memcpy(&length, slot + columns[c], sizeof length);
    return {slot + columns[c] + sizeof(Length), length};
  }
  void put(char* slot, std::size_t c, std::string_view text) const {
    const auto length = static_cast<Length>(text.size());
    std::memcpy(slot + columns[c], &length, sizeof length);
    if (!text.empty()) std::memcpy(slot + columns[c] + sizeof(Length), text.data(), text.size());
  }
};

KeyIndex::KeyIndex(const Table& table, std::size_t field, const std::vector<std::size_t>& carried) {
  if (table.recordCount() > 0) table.rawText(0, field);  // the range check of every read
  build(
      table, [&](std::size_t record) { return table.rawText(record, field); }, carried);
}

KeyIndex::KeyIndex(const Table& table, const std::vector<std::string>& keys,
                   const std::vector<std::size_t>& carried) {
  if (keys.size() != table.recordCount())
    throw std::logic_error("Un índice necesita una clave por registro en " +
                           platform::displayPath(table.file()));
  build(
      table, [&](std::size_t record) { return std::string_view(keys[record]); }, carried);
}

void KeyIndex::build(const Table& table, const std::function<std::string_view(std::size_t)>& keyOf,
                     const std::vector<std::size_t>& carried) {
  auto impl = std::make_shared<Impl>();
  const std::size_t count = table.recordCount();
  // Record numbers are stored in 32 bits, and the capacity scales a 32-bit hash.
  if (count >= (std::size_t{1} << 31))
    throw std::length_error("Demasiados registros para un índice en " +
                            platform::displayPath(table.file()));
  if (count > 0)  // the range check of every read
    for (const std::size_t f : carried) table.rawText(0, f);

  // Column 0 is the key; the carried fields follow.
  auto columnText = [&](std::size_t record, std::size_t c) {
    return c == 0 ? keyOf(record) : table.rawText(record, carried[c - 1]);
  };
  const std::size_t columnCount = carried.size() + 1;
  std::vector<std::size_t> widths(columnCount, 0);
  for (std::size_t record = 0; record < count; ++record)
    for (std::size_t c = 0; c < columnCount; ++c)
      widths[c] = std::max(widths[c], columnText(record, c).size());
  impl->stride = sizeof(std::uint32_t);
  for (const std::size_t width : widths) {
    if (width > std::numeric_limits<Impl::Length>::max())
      throw std::length_error("Clave demasiado larga para un índice en " +
                              platform::displayPath(table.file()));
    impl->columns.push_back(impl->stride);
    impl->stride += sizeof(Impl::Length) + width;
  }

  impl->capacity = std::max<std::size_t>(count + count / 4 + 1, 8);
  impl->slots.assign(impl->capacity * impl->stride, '\0');
  for (std::size_t i = 0; i < impl->capacity; ++i)
    std::memcpy(impl->slots.data() + i * impl->stride, &Impl::kEmpty, sizeof Impl::kEmpty);
  for (std::size_t record = 0; record < count; ++record) {
    const std::string_view key = columnText(record, 0);
    for (std::size_t i = impl->home(hashKey(key));; i = i + 1 == impl->capacity ? 0 : i + 1) {
      char* slot = impl->slots.data() + i * impl->stride;
      if (Impl::recordAt(slot) == Impl::kEmpty) {
        const auto number = static_cast<std::uint32_t>(record);
        std::memcpy(slot, &number, sizeof number);
        for (std::size_t c = 0; c < columnCount; ++c) impl->put(slot, c, columnText(record, c));
        break;
      }
      if (impl->column(slot, 0) == key) break;  // the first record stays
    }
  }
  impl_ = std::move(impl);
}

const char* KeyIndex::slotOf(std::string_view key) const {
  const Impl& impl = *impl_;
  for (std::size_t i = impl.home(hashKey(key));; i = i + 1 == impl.capacity ? 0 : i + 1) {
    const char* slot = impl.slots.data() + i * impl.stride;
    if (Impl::recordAt(slot) == Impl::kEmpty) return nullptr;
    if (impl.column(slot, 0) == key) return slot;
  }
}

std::optional<KeyIndex::Found> KeyIndex::find(std::string_view key) const {
  const char* slot = slotOf(key);
  if (slot == nullptr) return std::nullopt;
  return Found(impl_.get(), slot);
}

std::size_t KeyIndex::Found::record() const { return Impl::recordAt(slot_); }

std::string_view KeyIndex::Found::value(std::size_t i) const {
  const Impl& impl = *impl_;
  if (i + 1 >= impl.columns.size()) throw std::out_of_range("Valor fuera del índice");
  return impl.column(slot_, i + 1);
}

}  // namespace thp::dbf
