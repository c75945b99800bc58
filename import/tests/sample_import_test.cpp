// The bundled sample end to end: export samples/centro.xml, import the
// timetable in samples/SOLUC.DBF and compare the whole result document.

#include <gtest/gtest.h>

#include <filesystem>

#include "import/import_run.hpp"
#include "import_test_support.hpp"

namespace thp::importer::testing {
namespace {

// The sample is worked on in a scratch directory, so the bundled files are never written to. The
// last check compares the copied exchange document with samples/centro.xml, which shows that the
// import left its input unchanged.
TEST(SampleImport, CentroWithItsSolutionGivesTheExpectedResultDocument) {
  const std::filesystem::path samples = std::filesystem::path(THP_PROJECT_DIR) / "samples";
  const std::filesystem::path expected =
      std::filesystem::path(THP_IMPORT_TESTS_DIR) / "expected" / "ResultadoHorvalcentro.xml";
  const ScratchDir scratch;
  const std::filesystem::path htemp = scratch / "HTEMP";
  const std::filesystem::path document = scratch / "centro.xml";
  std::filesystem::create_directories(htemp);
  std::filesystem::copy_file(samples / "centro.xml", document);
  // The export gets the same decimal separator ',' that the import settings name below. The
  // bundled SOLUC.DBF is copied in only after the export has run.
  exportTables(document, htemp, ',');
  std::filesystem::copy_file(samples / "SOLUC.DBF", htemp / "SOLUC.DBF");

  ImportSettings settings;
  settings.workingDirectory = htemp;
  settings.decimalSeparator = ',';
  // A fixed kTimestamp keeps fecha_exportacion the same on every run, so the result can be
  // compared byte for byte with the expected file.
  settings.exportTimestamp = kTimestamp;
  ASSERT_EQ(importSolution(document, settings).outcome, RunOutcome::Finished);

  // The result is named ResultadoHorval followed by the exchange document's file name, and it
  // lands in the scratch directory beside centro.xml, not in HTEMP.
  EXPECT_EQ(readFile(scratch / "ResultadoHorvalcentro.xml"), readFile(expected));
  EXPECT_EQ(readFile(document), readFile(samples / "centro.xml"));
}

// The result document lands beside the exchange document, wherever that is.
TEST(SampleImport, TheResultDocumentGoesBesideTheExchangeDocument) {
  // A relative path keeps its directory part.
  EXPECT_EQ(resultDocumentPath("datos/centro.xml"),
            std::filesystem::path("datos/ResultadoHorvalcentro.xml"));
#ifdef _WIN32
  // UNC and drive-letter paths are compared as native wide strings, so backslashes and the server
  // prefix must come through unchanged.
  EXPECT_EQ(resultDocumentPath(L"\\\\servidor\\datos\\centro.xml").native(),
            L"\\\\servidor\\datos\\ResultadoHorvalcentro.xml");
  EXPECT_EQ(resultDocumentPath(L"C:\\Datos\\centro.xml").native(),
            L"C:\\Datos\\ResultadoHorvalcentro.xml");
#endif
}

}  // namespace
}  // namespace thp::importer::testing
