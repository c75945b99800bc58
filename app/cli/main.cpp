// transhorval: the export and the import from the command line, for scripts,
// batches and tests. "Proceso finalizado" and the report of a finished run go
// to standard output, the message of a run that did not finish to standard
// error; with --json standard output carries one JSON document instead.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.hpp"
#include "app/cli/console.hpp"
#include "app/cli/json_report.hpp"
#include "app/flow/dialog_runs.hpp"
#include "app/flow/run_report.hpp"
#include "export/export_run.hpp"
#include "formats/error.hpp"
#include "formats/numbers.hpp"
#include "import/import_run.hpp"

namespace {

using namespace thp;

// Where a run's ending goes: plain text for a person, or JSON for a script.
class Output {
 public:
  explicit Output(bool json) : json_(json) {}

  // Only the report asked for is built: a large run's report is large.
  template <class Json, class Text>
  int finished(Json&& jsonReport, Text&& writeText) const {
    if (json_) {
      std::cout << jsonReport();
    } else {
      std::cout << flow::kFinished << '\n';
      writeText(std::cout);
    }
    return cli::kExitDone;
  }

  int notFinished(std::string_view command, std::string_view outcome, std::string_view code,
                  std::string_view message, int exitCode, std::string_view usage = {}) const {
    if (json_)
      std::cout << cli::json::notFinished(command, outcome, code, message, exitCode);
    else
      std::cerr << message << '\n' << usage;
    return exitCode;
  }

  int missingInput(std::string_view command, const char* message) const {
    return notFinished(command, "falta_entrada", "falta_entrada", message, cli::kExitMissingInput);
  }

 private:
  bool json_;
};

int runExport(const cli::Invocation& invocation, const Output& output) {
  exporter::ExportSettings settings;
  settings.workingDirectory = invocation.directory;
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  settings.checkOnly = invocation.command == cli::Command::Check;
  const std::string_view command = cli::commandWord(invocation.command);
  const auto result = exporter::exportDocument(invocation.document, settings);
  if (result.outcome == RunOutcome::MissingInput)
    return output.missingInput(command, flow::kExportInputMissing);
  return output.finished([&] { return cli::json::exportFinished(command, result.report); },
                         [&](std::ostream& out) { flow::writeExportReport(out, result.report); });
}

int runImport(const cli::Invocation& invocation, const Output& output) {
  importer::ImportSettings settings;
  settings.workingDirectory = invocation.directory;
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  const auto result = importer::importSolution(invocation.document, settings);
  if (result.outcome == RunOutcome::MissingInput)
    return output.missingInput("import", flow::kImportInputMissing);
  return output.finished([&] { return cli::json::importFinished(result.report); },
                         [&](std::ostream& out) { flow::writeImportReport(out, result.report); });
}

int run(const cli::Invocation& invocation, const Output& output) {
  switch (invocation.command) {
    case cli::Command::Help:
      std::cout << cli::usageText();
      return cli::kExitDone;
    case cli::Command::Version:
      std::cout << "transhorval " << THP_VERSION << '\n';
      return cli::kExitDone;
    case cli::Command::Export:
    case cli::Command::Check:
      return runExport(invocation, output);
    case cli::Command::Import:
      return runImport(invocation, output);
  }
  return cli::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ConsoleOutput console;
  const std::vector<std::string> arguments = cli::argumentsOf(argc, argv);
  const Output output(cli::asksForJson(arguments));
  std::string_view command;
  try {
    const cli::Invocation invocation = cli::parseArguments(arguments);
    command = cli::commandWord(invocation.command);
    return run(invocation, output);
  } catch (const cli::UsageError& error) {
    return output.notFinished(command, "uso_incorrecto", "uso_incorrecto",
                              std::string("transhorval: ") + error.what(), cli::kExitUsage,
                              "\n" + cli::usageText());
  } catch (const Error& error) {
    return output.notFinished(command, "error", error.code(), error.what(), cli::kExitError);
  } catch (const std::exception& error) {
    return output.notFinished(command, "error", errors::kGeneral,
                              std::string("Error interno: ") + error.what(), cli::kExitError);
  } catch (...) {
    return output.notFinished(command, "error", errors::kGeneral, "Error interno", cli::kExitError);
  }
}
