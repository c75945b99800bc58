/*
 * Completes SectionRun and the finishing of a table. placeOf turns an item's index and attribute
 * into a place in the document for errors. identifierOf reads an identifier in both its forms,
 * ends the run on one too long to look up, and reports one the table will keep altered.
 * finishTable closes a table's file and copies its record count into the report.
 */
#include "export/section_export.hpp"

#include "formats/dbf/key_index.hpp"

namespace thp::exporter {

Place SectionRun::placeOf(std::size_t item, std::size_t attribute) const {
  Place place;
  place.section = exchange::sectionName(id);
  // Positions count from 1 for the reader: item 0 is position 1.
  place.position = item + 1;
  place.attribute = std::string(exchange::kSections[id].attributes[attribute]);
  place.line = section.line(item);
  place.document = context.document.displayName();
  return place;
}

Identifier SectionRun::identifierOf(std::size_t item, std::size_t attribute, TableId table,
                                    std::size_t field, bool joined) const {
  const dbf::TableLayout& layout = layoutOf(table);
  Identifier identifier;
  identifier.own = std::string(text::trim(section.value(item, attribute)));
  identifier.stored = text::toCp1252(identifier.own);
  // The limit is checked on own, the trimmed UTF-8 bytes the assignments are joined on, and before
  // either notice is given.
  if (joined && identifier.own.size() > dbf::kMaxKeyLength)
    throw Error("El identificador, de " + std::to_string(identifier.own.size()) +
                " bytes, es demasiado largo para buscarlo en " + layout.name() + " (a lo sumo " +
                std::to_string(dbf::kMaxKeyLength) + ")")
        .at(placeOf(item, attribute));
  const dbf::FieldDef& fieldDef = layout.fields()[field];
  const std::size_t width = fieldDef.length;
  const std::string where = layout.name() + "." + fieldDef.name;
  const std::string kept = text::fromCp1252(text::left(identifier.stored, width));
  if (identifier.stored.size() > width)
    note(item, identifier.own, notice::kCutIdentifier,
         "identificador de más de " + std::to_string(width) + " caracteres: " + where +
             " guarda solo '" + kept + "', y así volverá en el documento de resultado");
  // A round trip that differs means some character had no Windows-1252 form; a long one of these
  // gets both notices.
  if (text::fromCp1252(identifier.stored) != identifier.own)
    note(item, identifier.own, notice::kConvertedIdentifier,
         "identificador con caracteres que Windows-1252 no tiene: " + where + " guarda '" + kept +
             "', y así volverá en el documento de resultado");
  return identifier;
}

void finishTable(ExportContext& context, TableId table) {
  context.tables.finish(table);
  context.report.records[table] = context.tables.writer(table).recordCount();
}

}  // namespace thp::exporter
