/*
 * Builds, once per process, the XML queries the export runs over the exchange document. It also
 * gives section names for messages and checks that the document's root is a centro element without
 * a namespace.
 */
#include "formats/exchange_sections.hpp"

#include "base/error.hpp"
#include "storage/platform.hpp"

namespace thp::exchange {

namespace {

std::vector<std::string> strings(Attributes names) {
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

const std::vector<xml::SectionQuery>& exportQueries() {
  // The queries follow kSections, so queries[kMaterias] and the rest match their Section. The
  // solucion_horario query, which has no attributes, lands at index kSolucionHorario.
  static const std::vector<xml::SectionQuery> queries = [] {
    std::vector<xml::SectionQuery> all;
    for (const SectionEntry& section : kSections)
      all.push_back({{"centro", std::string(section.container), std::string(section.item)},
                     strings(section.attributes)});
    all.push_back({{"centro", "solucion_horario"}, {}});
    return all;
  }();
  return queries;
}

const std::vector<std::string>& headerAttributes() {
  static const std::vector<std::string> attributes = strings(header.items);
  return attributes;
}

std::string sectionName(Section section) {
  // For kFranjas this gives "franjashorarias/franjahoraria".
  return std::string(kSections[section].container) + "/" + std::string(kSections[section].item);
}

void requireCentroRoot(const xml::ExchangeDocument& document, const std::filesystem::path& file,
                       const std::string& unchanged) {
  if (document.rootIsCentro()) return;
  // A root named centro that still fails rootIsCentro is reported differently from a root with
  // another name.
  const std::string root = document.rootName() == "centro"
                               ? "su elemento raíz <centro> pertenece a un espacio de nombres"
                               : "su elemento raíz es <" + document.rootName() + ">, no <centro>";
  throw Error("El archivo " + platform::displayPath(file) +
                  " no es un documento de intercambio de PLADUNA: " + root + ". " + unchanged,
              errors::kNotExchangeDocument);
}

}  // namespace thp::exchange
