// transhorval: the export and the import from the command line, for scripts,
// batches and tests, and a look inside any dBase table. "Proceso finalizado"
// and the report of a finished run go to standard output, the message of a
// run that did not finish to standard error; with --json standard output
// carries one JSON document instead. Every run is written to the run log.
#include <cerrno>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.hpp"
#include "app/cli/console.hpp"
#include "app/cli/json_report.hpp"
#include "app/cli/table_view.hpp"
#include "app/flow/dialog_runs.hpp"
#include "app/flow/run_log.hpp"
#include "app/flow/run_report.hpp"
#include "base/error.hpp"
#include "export/export_run.hpp"
#include "formats/dbf/table.hpp"
#include "formats/numbers.hpp"
#include "import/import_run.hpp"
#include "storage/platform.hpp"
#include "storage/working_directory.hpp"

namespace {

using namespace thp;

// How a command ended, for the exit code and the run log.
struct Ending {
  int exitCode;
  flow::RunEnd end;
  std::string text;  // the report, or the message of what stopped the run
};

// Where a run's ending goes: plain text for a person, or JSON for a script.
class Output {
 public:
  Output(bool json, bool logged) : json_(json), logged_(logged) {}

  // Only the report asked for is built, and the text one for the log: a large
  // run's report is large.
  template <class Json, class Text>
  Ending finished(Json&& jsonReport, Text&& textReport) const {
    std::string text;
    if (!json_ || logged_) text = std::string(flow::kFinished) + "\n" + textReport();
    if (json_)
      std::cout << jsonReport();
    else
      std::cout << text;
    return {cli::kExitDone, flow::RunEnd::Finished, std::move(text)};
  }

  Ending notFinished(std::string_view command, std::string_view outcome, const Error* error,
                     std::string_view code, std::string_view message, int exitCode,
                     std::string_view usage = {}) const {
    if (json_)
      std::cout << cli::json::notFinished(command, outcome, code, message, exitCode,
                                          error != nullptr ? error->place() : nullptr);
    else
      std::cerr << message << '\n' << usage;
    return {exitCode, flow::RunEnd::Error, std::string(message)};
  }

  Ending missingInput(std::string_view command, const char* message) const {
    Ending ending = notFinished(command, "falta_entrada", nullptr, "falta_entrada", message,
                                cli::kExitMissingInput);
    ending.end = flow::RunEnd::MissingInput;
    return ending;
  }

 private:
  bool json_;
  bool logged_;
};

Ending runExport(const cli::Invocation& invocation, const Output& output) {
  exporter::ExportSettings settings;
  settings.workingDirectory = invocation.directory;
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  settings.checkOnly = invocation.command == cli::Command::Check;
  const std::string_view command = cli::commandWord(invocation.command);
  const auto result = exporter::exportDocument(invocation.document, settings);
  if (result.outcome == RunOutcome::MissingInput)
    return output.missingInput(command, flow::kExportInputMissing);
  return output.finished([&] { return cli::json::exportFinished(command, result.report); },
                         [&] { return flow::exportReportText(result.report); });
}

Ending runImport(const cli::Invocation& invocation, const Output& output) {
  importer::ImportSettings settings;
  settings.workingDirectory = invocation.directory;
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  const auto result = importer::importSolution(invocation.document, settings);
  if (result.outcome == RunOutcome::MissingInput)
    return output.missingInput("import", flow::kImportInputMissing);
  return output.finished([&] { return cli::json::importFinished(result.report); },
                         [&] { return flow::importReportText(result.report); });
}

Ending runShow(const cli::Invocation& invocation) {
  const dbf::Table table =
      dbf::Table::open(invocation.document, dbf::Access::Shared, dbf::Records::All);
  if (invocation.json)
    std::cout << cli::show::json(table);
  else if (invocation.csv)
    cli::show::writeCsv(std::cout, table);
  else
    cli::show::writeText(std::cout, table);
  return {cli::kExitDone, flow::RunEnd::Finished, {}};
}

Ending run(const cli::Invocation& invocation, const Output& output) {
  switch (invocation.command) {
    case cli::Command::Help:
      std::cout << cli::usageText();
      break;
    case cli::Command::Version:
      std::cout << "transhorval " << THP_VERSION << '\n';
      break;
    case cli::Command::Export:
    case cli::Command::Check:
      return runExport(invocation, output);
    case cli::Command::Import:
      return runImport(invocation, output);
    case cli::Command::Show:
      return runShow(invocation);
  }
  return {cli::kExitDone, flow::RunEnd::Finished, {}};
}

// A report that did not reach standard output (a full disk, a closed pipe) is
// no success: the caller would take the run for done without its report.
void requireWrittenOutput(Ending& ending) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return;
  const int error = errno;
  std::string message = "No se puede escribir el informe en la salida estándar";
  if (error != 0) message += ": " + platform::errorText(error);
  message += "\nLo que el proceso haya escrito se queda como está.";
  std::cerr << message << '\n';
  ending.exitCode = cli::kExitError;
  if (ending.end == flow::RunEnd::Finished) ending.end = flow::RunEnd::Error;
  ending.text += (ending.text.empty() ? "" : "\n") + message;
}

// Where a run of the export or the import is logged to.
std::optional<flow::RunRecord> runRecord(const cli::Invocation& invocation) {
  if (!cli::isRun(invocation.command) || !flow::runLogFile()) return std::nullopt;
  std::optional<flow::RunRecord> record;
  record.emplace("transhorval", std::string(cli::commandWord(invocation.command)));
  record->setDocument(invocation.document);
  if (invocation.command != cli::Command::Check) try {
      record->setWorkingDirectory(invocation.directory.value_or(defaultWorkingDirectory()));
    } catch (const std::exception&) {
      // The run says what is wrong with it.
    }
  return record;
}

Ending parseAndRun(const std::vector<std::string>& arguments, const Output& output,
                   std::optional<flow::RunRecord>& record) {
  std::string_view command;
  try {
    const cli::Invocation invocation = cli::parseArguments(arguments);
    command = cli::commandWord(invocation.command);
    record = runRecord(invocation);
    return run(invocation, output);
  } catch (const cli::UsageError& error) {
    return output.notFinished(command, "uso_incorrecto", nullptr, "uso_incorrecto",
                              std::string("transhorval: ") + error.what(), cli::kExitUsage,
                              "\n" + cli::usageText());
  } catch (const Error& error) {
    Ending ending =
        output.notFinished(command, "error", &error, error.code(), error.what(), cli::kExitError);
    ending.end = flow::endOf(error);
    return ending;
  } catch (const std::exception& error) {
    return output.notFinished(command, "error", nullptr, errors::kGeneral,
                              std::string("Error interno: ") + error.what(), cli::kExitError);
  } catch (...) {
    return output.notFinished(command, "error", nullptr, errors::kGeneral, "Error interno",
                              cli::kExitError);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ConsoleOutput console;
  Ending ending{cli::kExitError, flow::RunEnd::Error, "Error interno"};
  std::optional<flow::RunRecord> record;
  try {
    const std::vector<std::string> arguments = cli::argumentsOf(argc, argv);
    const bool json = cli::asksForJson(arguments);
    const Output output(json, flow::runLogFile().has_value());
    ending = parseAndRun(arguments, output, record);
  } catch (...) {
    std::cerr << ending.text << '\n';
  }
  requireWrittenOutput(ending);
  if (record)
    record->write(ending.end, "código de salida " + std::to_string(ending.exitCode), ending.text);
  return ending.exitCode;
}
