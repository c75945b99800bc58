#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dbf/table.hpp"

namespace thp::dbf {

// The longest key, and carried value, an index holds, in bytes.
inline constexpr std::size_t kMaxKeyLength = 0xFFFF;

// The first record, in stored order, whose field equals a key exactly (whole
// value, case-sensitive), comparing values as rawText gives them. Built once in
// linear time; each lookup is a hash lookup.
//
// The index keeps its own compact copy of each key and of the `carried` fields
// of the record it names, side by side in the hash table's slot, so that a
// lookup and the values it is made for touch one place in memory rather than
// the whole table. The index does not refer to the Table once built.
class KeyIndex {
  struct Impl;

 public:
  KeyIndex(const Table& table, std::size_t field, const std::vector<std::size_t>& carried = {});
  // The same over keys the caller gives, one per record in stored order, in
  // place of a field's values: values the table could not hold whole.
  KeyIndex(const Table& table, const std::vector<std::string>& keys,
           const std::vector<std::size_t>& carried = {});

  // A record found by find(), with the values the index carries for it.
  class Found {
   public:
    std::size_t record() const;
    // rawText(record(), carried[i]) as it was when the index was built.
    std::string_view value(std::size_t i) const;

   private:
    friend class KeyIndex;
    Found(const Impl* impl, const char* slot) : impl_(impl), slot_(slot) {}
    const Impl* impl_;
    const char* slot_;
  };

  std::optional<Found> find(std::string_view key) const;

 private:
  void build(const Table& table, const std::function<std::string_view(std::size_t)>& keyOf,
             const std::vector<std::size_t>& carried);
  const char* slotOf(std::string_view key) const;
  std::shared_ptr<const Impl> impl_;
};

// A table's records looked up by a code or an identifier, the values a caller
// takes from a found record carried beside each key (see KeyIndex). The empty
// key names no record, even where records hold an empty value.
class Lookup {
 public:
  using Found = KeyIndex::Found;

  // Keyed on a field of the table.
  Lookup(const Table& table, std::size_t keyField, const std::vector<std::size_t>& carried)
      : index_(table, keyField, carried) {}
  // Keyed on values the caller gives, one per record in stored order.
  Lookup(const Table& table, const std::vector<std::string>& keys,
         const std::vector<std::size_t>& carried)
      : index_(table, keys, carried) {}

  // The first record whose key equals the given one exactly; a found record
  // carries the values of the `carried` fields, read by their place there.
  std::optional<Found> find(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    return index_.find(key);
  }

 private:
  KeyIndex index_;
};

}  // namespace thp::dbf
