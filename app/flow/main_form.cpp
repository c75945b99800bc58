#include "app/flow/main_form.hpp"

#include <exception>
#include <sstream>

#include "app/flow/dialog_runs.hpp"
#include "app/flow/profile_file.hpp"
#include "formats/error.hpp"
#include "formats/numbers.hpp"
#include "storage/platform.hpp"

namespace thp::flow {
namespace {

std::string hexadecimal(std::uint32_t value) {
  std::ostringstream out;
  out << std::uppercase << std::hex << value;
  return out.str();
}

}  // namespace

MainFormFlow::MainFormFlow(MainFormView& view, std::filesystem::path programDirectory)
    : view_(view), programDirectory_(std::move(programDirectory)) {}

template <class Work>
void MainFormFlow::handle(Work&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    view_.showError(error.what());
  }
}

void MainFormFlow::FormCreate(const std::vector<std::string>& arguments) {
  state_.CodigoResultado = 0;
  handle([&] {
    const auto embedding = readLaunchArguments(arguments);
    if (!embedding) return;
    if (!view_.embedInto(embedding->window))
      throw Error("No existe la ventana " + hexadecimal(embedding->window) +
                  " (hexadecimal) indicada en la línea de comandos; el diálogo se abre como "
                  "ventana independiente.");
    state_.ModoIntegrado = true;
    view_.arrangePanels(embedding->panels);
  });
}

void MainFormFlow::BExportarClick() {
  handle([this] {
    exporter::ExportSettings settings;
    settings.decimalSeparator = numbers::localeDecimalSeparator();
    flow::BExportarClick(state_, view_, settings);
  });
}

void MainFormFlow::BImportarClick() {
  handle([this] {
    importer::ImportSettings settings;
    settings.decimalSeparator = numbers::localeDecimalSeparator();
    flow::BImportarClick(state_, view_, settings);
  });
}

void MainFormFlow::Button1Click() {
  helpFile_ = kHelpFile;
  handle([this] { showHelp(std::nullopt); });
}

void MainFormFlow::helpRequested(int context) {
  handle([&] { showHelp(context); });
}

void MainFormFlow::showHelp(std::optional<int> context) {
  std::filesystem::path file(helpFile_);
  if (file.is_relative()) file = programDirectory_ / file;
  if (!platform::fileExists(file))
    throw Error("No se encuentra el archivo de ayuda \"" + platform::displayPath(file) + "\".");
  view_.openHelp(file, context);
}

bool MainFormFlow::FormClose() {
  if (!state_.ModoIntegrado) return true;
  try {
    profile::writeInteger(resultFile(), "Transformadores", "Transformado", state_.CodigoResultado);
  } catch (const std::exception& error) {
    view_.showError(error.what());
    return false;
  }
  return true;
}

std::filesystem::path MainFormFlow::resultFile() const { return programDirectory_ / kResultFile; }

}  // namespace thp::flow
