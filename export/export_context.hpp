#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "export/code_numbering.hpp"
#include "export/export_report.hpp"
#include "export/table_set.hpp"
#include "formats/xml/exchange_document.hpp"

namespace thp::exporter {

// What the transforms of one export run share: the loaded document, the new
// tables, the subject code registries and the report.
struct ExportContext {
  const xml::ExchangeDocument& document;
  TableSet& tables;
  char decimalSeparator;
  ExportReport& report;

  // The subject and activity passes' registries: written codes and seen names,
  // compared exactly. New for every run, so every run rebuilds ASIGNOMT alike.
  ExactCodes ListaCodigos;
  ExactCodes ListaNombres;

  // The identifier of each record written to ASIGNOMT, PROFT and GRUPOST, whole
  // and in record order: the assignments are joined on these, since the tables
  // hold only as much of an identifier as their field's width.
  std::array<std::vector<std::string>, kTableCount> identifiers{};
};

// An identifier of the document: as the document gives it (trimmed, UTF-8),
// which the assignments are joined on, and as its field stores it.
struct Identifier {
  std::string own;
  std::string stored;  // Windows-1252, not yet cut to the field's width
};

// Reads an identifier and reports one that its field cuts or that the
// table's code page changes: the timetabling program keeps it so, and so will
// the result document. With `joined`, one too long to be looked up ends the
// run, naming its place.
Identifier identifierOf(ExportContext& context, exchange::Section section, std::size_t item,
                        std::size_t attribute, const dbf::TableLayout& layout,
                        std::string_view field, bool joined);

// Where an item's attribute lies in the document, for an error it raises.
Place placeOf(const ExportContext& context, exchange::Section section, std::size_t item,
              std::size_t attribute);

// Runs the work done on one attribute of an item; a thp::Error it raises
// names the item, the attribute and the line.
template <class Work>
decltype(auto) onAttribute(const ExportContext& context, exchange::Section section,
                           std::size_t item, std::size_t attribute, Work&& work) {
  try {
    return work();
  } catch (const Error& error) {
    throw error.at(placeOf(context, section, item, attribute));
  }
}

// A value of the document as the tables hold it: trimmed, in Windows-1252.
inline std::string valueOf(const xml::Section& section, std::size_t item, std::size_t attribute) {
  return text::toCp1252(text::trim(section.value(item, attribute)));
}

// Every export transform writes nothing for a section of fewer than two items.
inline bool sectionIsTaken(const xml::Section& section) { return section.size() >= 2; }

// The transforms, in the order of the export run.
void ExportarMaterias(ExportContext& context);
void ExportarActividades(ExportContext& context);
void ExportarProfesores(ExportContext& context);
void ExportarAulas(ExportContext& context);
void ExportarGrupos(ExportContext& context);
void ExportarFranjas(ExportContext& context);
void ExportarAsignaturas(ExportContext& context);

}  // namespace thp::exporter
