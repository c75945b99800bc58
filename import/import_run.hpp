#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/run_outcome.hpp"

namespace thp::importer {

struct ImportSettings {
  // The working directory; the default one when not given.
  std::optional<std::filesystem::path> workingDirectory;
  char decimalSeparator = '.';
  // The value of fecha_exportacion; the current local date and time when not given.
  std::optional<std::string> exportTimestamp;
};

// A SOLUC record that gave no entry, or an entry with a code not found.
struct ImportNotice {
  std::size_t record;     // 1-based, among the table's live records
  std::string codes;      // the record's codes, for the reader to find it (UTF-8)
  std::string_view code;  // what happened, for scripts: one of notice:: below
  std::string message;    // UTF-8, Spanish
};

// The stable codes of what can happen to a SOLUC record.
namespace notice {
inline constexpr std::string_view kNoDayOrHour = "registro_sin_dia_u_hora";
inline constexpr std::string_view kNoSubject = "registro_sin_materia";
inline constexpr std::string_view kNoGroup = "entrada_sin_grupo";
inline constexpr std::string_view kNoTeacher = "entrada_sin_profesor";
inline constexpr std::string_view kNoRoom = "entrada_sin_aula";
}  // namespace notice

struct ImportReport {
  std::size_t entries = 0;
  std::filesystem::path resultDocument;
  std::vector<ImportNotice> notices;
};

struct ImportResult {
  RunOutcome outcome = RunOutcome::MissingInput;
  ImportReport report;
};

// The result document's path: "ResultadoHorval" and the exchange document's
// file name, in the exchange document's folder.
std::filesystem::path resultDocumentPath(const std::filesystem::path& exchangeDocument);

// Whether the exchange document and the working directory's SOLUC exist.
bool importInputsExist(const std::filesystem::path& exchangeDocument,
                       const ImportSettings& settings);

// Writes the solution in SOLUC back into a result document beside the
// exchange document. A missing document or SOLUC is its own outcome. Errors
// are thrown as thp::Error; an earlier result document then stays as it was.
ImportResult importSolution(const std::filesystem::path& exchangeDocument,
                            const ImportSettings& settings);

}  // namespace thp::importer
