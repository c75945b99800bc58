#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/dbf/table_layout.hpp"

// The six tables the export re-creates in the working directory, and the name
// of the solution table the timetabling program writes.
namespace thp::tables {

// The six tables, in the order the export writes them.
enum TableId : std::size_t {
  kAsignomt,    // subjects and activities
  kProft,       // teachers
  kAulat,       // rooms
  kGrupost,     // groups
  kDiashorast,  // time slots
  kAsigt,       // teaching assignments
  kTableCount
};

const dbf::TableLayout& layoutOf(TableId table);

// The data files of the six tables in that order ("ASIGNOMT.DBF", …).
std::vector<std::string> exportedFileNames();

inline constexpr const char* kSolucFile = "SOLUC.DBF";

}  // namespace thp::tables
