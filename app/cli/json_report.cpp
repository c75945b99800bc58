/*
 * Builds the JSON reports of the command-line tool. Each report starts with the same four members
 * from header and then adds the members for its case: a finished export, a finished import, or a
 * run that did not finish. ordered_json keeps members in the order they are inserted, so the
 * output follows the order of the code. text serialises every report the same way, indented by two
 * spaces and ending in a newline.
 */
#include "app/cli/json_report.hpp"

#include <nlohmann/json.hpp>

#include "app/cli/command_line.hpp"
#include "app/flow/dialog_runs.hpp"
#include "export/table_set.hpp"
#include "formats/exchange_sections.hpp"
#include "storage/platform.hpp"

namespace thp::cli::json {
namespace {

using nlohmann::ordered_json;

ordered_json header(std::string_view command, std::string_view outcome, int exitCode,
                    std::string_view message) {
  ordered_json out;
  // An empty command, as from commandWord for help or version or when no command was parsed,
  // becomes JSON null instead of "".
  out["orden"] = command.empty() ? ordered_json(nullptr) : ordered_json(command);
  out["resultado"] = outcome;
  out["codigo_salida"] = exitCode;
  out["mensaje"] = message;
  return out;
}

std::string text(const ordered_json& document) {
  // A value that is not UTF-8 (a path of a foreign system) must not stop the
  // report: such bytes show as U+FFFD.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + '\n';
}

}  // namespace

// `command` is passed in because export and check share this report. The records object has one
// member per table, keyed by its layout name, for each index from 0 to kTableCount - 1 cast to
// TableId.
std::string exportFinished(std::string_view command, const exporter::ExportReport& report) {
  ordered_json out = header(command, "finalizado", kExitDone, flow::kFinished);
  ordered_json records = ordered_json::object();
  for (std::size_t t = 0; t < exporter::kTableCount; ++t)
    records[exporter::layoutOf(static_cast<exporter::TableId>(t)).name()] = report.records[t];
  out["registros"] = records;
  // Starting from an explicit empty array makes "avisos" show as [] when there are no notices, not
  // as null.
  ordered_json notices = ordered_json::array();
  for (const auto& notice : report.notices)
    notices.push_back({{"seccion", exchange::sectionName(notice.section)},
                       {"posicion", notice.position},
                       {"identificador", notice.identifier},
                       {"codigo", notice.code},
                       {"texto", notice.message}});
  out["avisos"] = notices;
  return text(out);
}

// The command is fixed to "import", and the result document's path goes through displayPath like
// every other path in the reports.
std::string importFinished(const importer::ImportReport& report) {
  ordered_json out = header("import", "finalizado", kExitDone, flow::kFinished);
  out["documento_resultado"] = platform::displayPath(report.resultDocument);
  out["entradas"] = report.entries;
  ordered_json notices = ordered_json::array();
  for (const auto& notice : report.notices)
    notices.push_back({{"registro", notice.record},
                       {"codigos", notice.codes},
                       {"codigo", notice.code},
                       {"texto", notice.message}});
  out["avisos"] = notices;
  return text(out);
}

std::string notFinished(std::string_view command, std::string_view outcome, std::string_view code,
                        std::string_view message, int exitCode, const Place* place) {
  ordered_json out = header(command, outcome, exitCode, message);
  // The message appears twice, at the top in "mensaje" and in error.texto, so a script can read
  // just the error object.
  out["error"] = {{"codigo", code}, {"texto", message}};
  // The place members are added only when a place is given, so an error without one has just its
  // code and text.
  if (place != nullptr) {
    out["error"]["seccion"] = place->section;
    out["error"]["posicion"] = place->position;
    out["error"]["atributo"] = place->attribute;
    out["error"]["linea"] = place->line;
    out["error"]["documento"] = place->document;
  }
  return text(out);
}

}  // namespace thp::cli::json
