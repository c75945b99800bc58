#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "export/export_context.hpp"
#include "formats/dbf/record_buffer.hpp"
#include "formats/exchange_sections.hpp"
#include "formats/timetable_tables.hpp"

// What every transform does the same way: the loop over its section's items,
// each written as a record of its table, the table finished and counted, and
// the notices and errors that name an item of the section.
namespace thp::exporter {

// An identifier of the document: as the document gives it (trimmed, UTF-8),
// which the assignments are joined on, and as its field stores it.
struct Identifier {
  std::string own;
  std::string stored;  // Windows-1252, not yet cut to the field's width
};

// One transform's section within the run. A transform's records derive from it.
struct SectionRun {
  ExportContext& context;
  exchange::Section id;
  const xml::Section& section;

  // A value of the document as the tables hold it: trimmed, in Windows-1252.
  std::string valueOf(std::size_t item, std::size_t attribute) const {
    return text::toCp1252(text::trim(section.value(item, attribute)));
  }

  void note(std::size_t item, std::string identifier, std::string_view code,
            std::string message) const {
    context.report.note(id, item, std::move(identifier), code, std::move(message));
  }

  // Where an item's attribute lies in the document, for an error it raises.
  Place placeOf(std::size_t item, std::size_t attribute) const;

  // Runs the work done on one attribute of an item; a thp::Error it raises
  // names the item, the attribute and the line.
  template <class Work>
  decltype(auto) onAttribute(std::size_t item, std::size_t attribute, Work&& work) const {
    try {
      return work();
    } catch (const Error& error) {
      throw error.at(placeOf(item, attribute));
    }
  }

  // Reads an identifier for a field of a table and reports one that the field
  // cuts or that the table's code page changes: the timetabling program keeps
  // it so, and so will the result document. With `joined`, one too long to be
  // looked up ends the run, naming its place.
  Identifier identifierOf(std::size_t item, std::size_t attribute, TableId table, std::size_t field,
                          bool joined) const;
};

// Completes a table and counts its records for the report.
void finishTable(ExportContext& context, TableId table);

// The loop of a transform. The table's writer comes first, so that a section
// of fewer than two items, which writes nothing, still gives an empty table.
// Otherwise a Records, made from the section's run and `args`, fills a cleared
// record from each item in document order and says whether it is written.
template <class Records, class... Args>
void writeRecords(ExportContext& context, exchange::Section id, TableId table, Args&&... args) {
  const xml::Section& section = context.document.section(id);
  dbf::TableWriter& writer = context.tables.writer(table);
  if (section.size() < 2) return;
  Records records{{context, id, section}, std::forward<Args>(args)...};
  dbf::RecordBuffer record(layoutOf(table));
  for (std::size_t item = 0; item < section.size(); ++item) {
    record.clear();
    if (records(item, record)) writer.append(record);
  }
}

// A transform of one section into one table, whole.
template <class Records>
void exportSection(ExportContext& context, exchange::Section id, TableId table) {
  writeRecords<Records>(context, id, table);
  finishTable(context, table);
}

}  // namespace thp::exporter
