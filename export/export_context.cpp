#include "export/export_context.hpp"

namespace thp::exporter {

void noteCutIdentifier(ExportContext& context, exchange::Section section, std::size_t item,
                       const std::string& identifier, const dbf::TableLayout& layout,
                       std::string_view field) {
  const std::size_t width = layout.fields()[layout.indexOf(field)].length;
  if (identifier.size() <= width) return;
  context.report.note(section, item, text::fromCp1252(identifier), notice::kCutIdentifier,
                      "identificador de más de " + std::to_string(width) +
                          " caracteres: " + layout.name() + "." + std::string(field) +
                          " guarda solo '" + text::fromCp1252(text::left(identifier, width)) +
                          "', y así volverá en el documento de resultado");
}

}  // namespace thp::exporter
