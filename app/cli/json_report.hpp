#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "export/export_report.hpp"
#include "import/import_run.hpp"

// The command-line tool's report as one JSON document, for scripts: whatever
// the outcome, standard output carries exactly one such document with --json.
namespace thp::cli::json {

std::string exportFinished(std::string_view command, const exporter::ExportReport& report);
std::string importFinished(const importer::ImportReport& report);
// A run that did not finish: the missing input, a refusal or an error, with
// its stable code, its Spanish text and the exit code. `command` is empty when
// the arguments named none. An error that comes from an element of the
// document gives its place in members of `error`.
std::string notFinished(std::string_view command, std::string_view outcome, std::string_view code,
                        std::string_view text, int exitCode, const Place* place = nullptr);

}  // namespace thp::cli::json
