#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <type_traits>

// Lists fixed when compiling that code indexes: the fields of a table, the
// attributes of a section, the rows of a table that pairs an enum's values
// with what they stand for. Checked while compiling, so that no second list
// is kept in step with one of them by hand.
namespace thp {

// Items that code names by their place, found by name while compiling:
// `list["NAME"]` is a constant, the list alone gives the order, and a name the
// list lacks does not compile. An item is a name, or has one as its `name`.
template <class Item, std::size_t N>
struct NamedList {
  std::array<Item, N> items;

  consteval std::size_t operator[](std::string_view wanted) const {
    for (std::size_t i = 0; i < N; ++i)
      if (itemName(items[i]) == wanted) return i;
    throw std::logic_error("NamedList: the name is not in the list");
  }

  // The name itself, once checked to be in the list: for finding an item by
  // name where its place may be another, as in a table read from disk.
  consteval std::string_view name(std::string_view wanted) const {
    return itemName(items[(*this)[wanted]]);
  }

  static constexpr std::string_view itemName(const Item& item) {
    if constexpr (std::is_convertible_v<const Item&, std::string_view>)
      return item;
    else
      return item.name;
  }
};

template <class Item, std::size_t N>
NamedList(std::array<Item, N>) -> NamedList<Item, N>;

// The places in `list` of the items `names` names, found while compiling: for
// a subset of a table's fields that code then reads by their place in `names`.
template <class Item, std::size_t N, std::size_t M>
consteval std::array<std::size_t, M> placesIn(const NamedList<Item, N>& list,
                                              const NamedList<std::string_view, M>& names) {
  std::array<std::size_t, M> places{};
  for (std::size_t i = 0; i < M; ++i) places[i] = list[names.items[i]];
  return places;
}

// Whether every row names its own place as its `id`, so that a table of rows
// indexed by an enum stays in the enum's order.
template <class Row, std::size_t N>
consteval bool rowsInIdOrder(const std::array<Row, N>& rows) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  return true;
}

}  // namespace thp
