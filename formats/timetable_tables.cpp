/*
 * Builds a dbf::TableLayout for each constexpr kTables entry on first use and returns it by
 * TableId. The exported file names come from those same layouts.
 */
#include "formats/timetable_tables.hpp"

#include <utility>

namespace thp::tables {
namespace {

dbf::TableLayout layoutFrom(const TableEntry& table) {
  std::vector<dbf::FieldDef> fields;
  for (const FieldEntry& field : table.fields)
    fields.push_back({std::string(field.name), field.type, field.length});
  return dbf::TableLayout(std::string(table.name), std::move(fields));
}

}  // namespace

const dbf::TableLayout& layoutOf(TableId table) {
  // Built once, on the first call; C++ makes this static's initialisation thread-safe. Indexes
  // match TableId because kTables is asserted to be in id order.
  static const std::vector<dbf::TableLayout> layouts = [] {
    std::vector<dbf::TableLayout> all;
    for (const TableEntry& entry : kTables) all.push_back(layoutFrom(entry));
    return all;
  }();
  // table must be one of the six ids; kTableCount is not a table.
  return layouts[table];
}

std::vector<std::string> exportedFileNames() {
  std::vector<std::string> names;
  for (std::size_t t = 0; t < kTableCount; ++t)
    names.push_back(layoutOf(static_cast<TableId>(t)).fileName());
  return names;
}

}  // namespace thp::tables
