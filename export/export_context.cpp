/*
 * Reads an item's identifier from the exchange document and derives the form a table field stores.
 * placeOf locates an item and attribute for error messages. identifierOf trims the identifier,
 * converts it to Windows-1252 and rejects it if it is joined and too long for a key. It adds a
 * report notice when the field's width cuts the identifier or when the conversion changes it.
 */
#include "export/export_context.hpp"

#include "formats/dbf/key_index.hpp"

namespace thp::exporter {

Place placeOf(const ExportContext& context, exchange::Section section, std::size_t item,
              std::size_t attribute) {
  Place place;
  place.section = exchange::sectionName(section);
  // Positions are 1-based; item 0 is position 1.
  place.position = item + 1;
  place.attribute = exchange::exportQueries()[section].attributes[attribute];
  place.line = context.document.section(section).line(item);
  place.document = context.document.displayName();
  return place;
}

Identifier identifierOf(ExportContext& context, exchange::Section section, std::size_t item,
                        std::size_t attribute, const dbf::TableLayout& layout,
                        std::string_view field, bool joined) {
  Identifier id;
  id.own = std::string(text::trim(context.document.section(section).value(item, attribute)));
  id.stored = text::toCp1252(id.own);
  // The key limit is checked against the trimmed UTF-8 bytes, and only for identifiers another
  // table is searched by.
  if (joined && id.own.size() > dbf::kMaxKeyLength)
    throw Error("El identificador, de " + std::to_string(id.own.size()) +
                " bytes, es demasiado largo para buscarlo en " + layout.name() + " (a lo sumo " +
                std::to_string(dbf::kMaxKeyLength) + ")")
        .at(placeOf(context, section, item, attribute));
  const std::size_t width = layout.fields()[layout.indexOf(field)].length;
  const std::string where = layout.name() + "." + std::string(field);
  // The kept part is converted back to UTF-8 only for the messages below.
  const std::string kept = text::fromCp1252(text::left(id.stored, width));
  // Both notices can be given for the same identifier.
  if (id.stored.size() > width)
    context.report.note(section, item, id.own, notice::kCutIdentifier,
                        "identificador de más de " + std::to_string(width) +
                            " caracteres: " + where + " guarda solo '" + kept +
                            "', y así volverá en el documento de resultado");
  // A round trip that does not give back the original shows characters the code page lost.
  if (text::fromCp1252(id.stored) != id.own)
    context.report.note(section, item, id.own, notice::kConvertedIdentifier,
                        "identificador con caracteres que Windows-1252 no tiene: " + where +
                            " guarda '" + kept + "', y así volverá en el documento de resultado");
  return id;
}

}  // namespace thp::exporter
