#pragma once

#include <ostream>
#include <string>

#include "formats/dbf/table.hpp"

// transhorval show: a dBase table as a person, a spreadsheet or a script sees
// it, its text converted from the table's code page to UTF-8. The table is
// opened with Records::All, so that deleted records can be marked.
namespace thp::cli::show {

// The header in Spanish (level, code page or language driver, records live
// and deleted, fields with type, width and decimals), then the records as an
// aligned table, deleted ones marked.
void writeText(std::ostream& out, const dbf::Table& table);

// RFC 4180 CSV in UTF-8 with a byte-order mark: a row of the field names,
// then one row per live record. A text a spreadsheet would take for a
// formula is written so that it shows as text.
void writeCsv(std::ostream& out, const dbf::Table& table);

// One JSON document: the header, the fields, and every record with whether it
// is deleted.
std::string json(const dbf::Table& table);

}  // namespace thp::cli::show
