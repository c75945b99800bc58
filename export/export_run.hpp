#pragma once

#include <filesystem>
#include <optional>

#include "export/export_report.hpp"
#include "formats/run_outcome.hpp"
#include "formats/xml/exchange_document.hpp"

namespace thp::exporter {

struct ExportSettings {
  // The working directory; the default one when not given.
  std::optional<std::filesystem::path> workingDirectory;
  char decimalSeparator = '.';
  // Do all the work in a scratch directory and replace no table.
  bool checkOnly = false;
};

struct ExportResult {
  RunOutcome outcome = RunOutcome::MissingInput;
  ExportReport report;
};

// Reads the sections the export needs from an exchange document. Throws
// thp::Error when the file is not an exchange document: its root is not
// `centro`, or it has none of the six sections (a result document, for one).
xml::ExchangeDocument readForExport(const std::filesystem::path& document);

// Builds the six tables from a loaded document into `directory` and replaces
// the current ones there only when all six are complete (never in a check).
ExportReport exportTables(const xml::ExchangeDocument& document,
                          const std::filesystem::path& directory, const ExportSettings& settings);

// Rebuilds the six tables from a loaded document (or only checks that it can,
// with settings.checkOnly).
ExportReport exportLoaded(const xml::ExchangeDocument& document, const ExportSettings& settings);

// The whole export of an exchange document. A missing document is its own
// outcome. Errors are thrown as thp::Error; every table then keeps what it
// held before the run.
ExportResult exportDocument(const std::filesystem::path& exchangeDocument,
                            const ExportSettings& settings);

}  // namespace thp::exporter
