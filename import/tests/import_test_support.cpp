/*
 * Builds the import tests' fixtures. Lookup tables are made by the real export of a fixed exchange
 * document, and SOLUC tables are composed as bytes. Result documents are read back by a parser
 * other than the program's own: Python's minidom run as a child process, or libxml2's tree reader
 * on Windows, each flattened into the same ParsedNode list. ImportSetup joins these pieces: its
 * constructor writes the exchange document, re-encoded when asked, and exports the tables into
 * HTEMP, after which a test writes SOLUC and calls run.
 */
#include "import_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "base/utf8.hpp"
#include "export/export_run.hpp"
#include "tests/support/libxml2_tree.hpp"

namespace thp::importer::testing {
namespace {

#ifndef _WIN32
// The interpreter path is fixed and used only off Windows.
constexpr const char* kPython = "/usr/bin/python3";

// One line per node: kind, depth, then hex fields, each prefixed with 'x' so
// that an empty one still shows.
constexpr const char* kDumpScript = R"(import sys
from xml.dom import minidom, Node
def h(s): return 'x' + s.encode('utf-8').hex()
def walk(parent, depth):
    for n in parent.childNodes:
        if n.nodeType == Node.ELEMENT_NODE:
            print(' '.join(['E', str(depth), h(n.tagName)] +
                           [h(k) + '=' + h(v) for k, v in n.attributes.items()]))
            walk(n, depth + 1)
        elif n.nodeType == Node.COMMENT_NODE:
            print('C', depth, h(n.data))
        elif n.nodeType == Node.PROCESSING_INSTRUCTION_NODE:
            print('P', depth, h(n.target), h(n.data))
walk(minidom.parse(sys.argv[1]), 0)
)";

// Skips the leading 'x' at index 0 and decodes each following pair of hex digits into one byte, so
// "x" alone gives an empty string and "x4131" gives "A1".
std::string fromHex(std::string_view token) {
  std::string out;
  for (std::size_t i = 1; i + 1 < token.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(token.substr(i, 2)), nullptr, 16));
  return out;
}

// Splits on every single space and keeps empty tokens; the <= makes an empty line yield one empty
// token and a trailing space yield a final empty one.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    tokens.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return tokens;
}
#endif

}  // namespace

// The target directory also serves as the export's working directory.
void exportTables(const std::filesystem::path& document, const std::filesystem::path& directory,
                  char decimalSeparator) {
  exporter::ExportSettings settings;
  settings.workingDirectory = directory;
  settings.decimalSeparator = decimalSeparator;
  exporter::exportTables(exporter::readForExport(document), directory, settings);
}

// Code points up to 0xFF become one byte each; others become decimal references, so "€" (U+20AC)
// becomes "&#8364;" and "ñ" becomes the single byte 0xF1.
std::string latin1WithReferences(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const auto character = utf8::decode(utf8);
    if (character.codePoint <= 0xFF)
      out += static_cast<char>(character.codePoint);
    else
      out += "&#" + std::to_string(static_cast<unsigned long>(character.codePoint)) + ";";
    utf8.remove_prefix(character.length);
  }
  return out;
}

// GoogleTest finds this overload to show a node in failure messages: kind, depth, name, then
// quoted attributes and value.
void PrintTo(const ParsedNode& node, std::ostream* out) {
  *out << node.kind << node.depth << " <" << node.name;
  for (const auto& [name, value] : node.attributes)
    *out << " " << name << "=" << ::testing::PrintToString(value);
  if (!node.value.empty()) *out << " " << ::testing::PrintToString(node.value);
  *out << ">";
}

std::vector<ParsedNode> parseIndependently(const std::filesystem::path& file) {
#ifdef _WIN32
  // The build machine's Python cannot be started from Windows: libxml2's tree
  // parser reads it instead.
  bool parsed = false;
  std::vector<ParsedNode> nodes;
  // libxml2's reader carries a comment's text in name; moving it into value matches what the
  // Python path builds.
  for (auto& node : testsupport::readTree(file, &parsed))
    nodes.push_back({node.kind, node.depth, node.kind == 'C' ? std::string() : node.name,
                     std::move(node.attributes), node.kind == 'C' ? node.name : node.value});
  EXPECT_TRUE(parsed) << "libxml2's tree parser cannot read " << file;
  return nodes;
#else
  // stderr goes into the same output file, so a parse failure shows minidom's own message in the
  // expectation below.
  const ScratchDir scratch;
  const std::filesystem::path script = scratch / "dump.py";
  const std::filesystem::path output = scratch / "dump.txt";
  writeFile(script, kDumpScript);
  const std::string command = std::string(kPython) + " '" + script.string() + "' '" +
                              file.string() + "' > '" + output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "minidom cannot read " << file << ":\n" << readFile(output);
  std::vector<ParsedNode> nodes;
  // After a failed run, the list is empty and the test has already been marked failed.
  if (status != 0) return nodes;
  std::ifstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> tokens = split(line);
    // Each line holds kind, depth and a hex name. Elements add name=value pairs, comments carry
    // their text in the third token, and processing instructions carry their data in the fourth.
    ParsedNode node{tokens.at(0).at(0), std::stoi(tokens.at(1)), fromHex(tokens.at(2)), {}, {}};
    if (node.kind == 'E') {
      for (std::size_t t = 3; t < tokens.size(); ++t) {
        const std::size_t equals = tokens[t].find('=');
        node.attributes.emplace_back(fromHex(tokens[t].substr(0, equals)),
                                     fromHex(tokens[t].substr(equals + 1)));
      }
    } else if (node.kind == 'C') {
      node.value = node.name;
      node.name.clear();
    } else {
      node.value = fromHex(tokens.at(3));
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
#endif
}

// Matches dsolucion by name at any depth and keeps attributes in the order written.
std::vector<Attributes> entriesIn(const std::vector<ParsedNode>& nodes) {
  std::vector<Attributes> entries;
  for (const ParsedNode& node : nodes)
    if (node.kind == 'E' && node.name == "dsolucion") entries.push_back(node.attributes);
  return entries;
}

// The order is the one SolutionWriter writes, so lists compare element by element.
Attributes entry(std::string casig, std::string cgrupo, std::string cprofe, std::string caula,
                 std::string cactiv, std::string dia, std::string hora, std::string sesiones,
                 std::string idcurso) {
  return {{"casig", std::move(casig)},    {"cgrupo", std::move(cgrupo)},
          {"cprofe", std::move(cprofe)},  {"caula", std::move(caula)},
          {"cactiv", std::move(cactiv)},  {"dia", std::move(dia)},
          {"hora", std::move(hora)},      {"sesiones", std::move(sesiones)},
          {"idcurso", std::move(idcurso)}};
}

}  // namespace thp::importer::testing

namespace thp::importer::testing {

// The padded root attributes exercise the trimming of the header, and the "€" characters fall
// outside ISO-8859-1, so they become references in single-byte encodings. The rows with empty
// codes test that an empty code finds no record.
const char* const kExchangeDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Exportación de prueba -->
<?pladuna origen="prueba"?>
<centro codigo_interno=" 28000001 " nombre=" IES Peñalara € " curso="2026-2027" version=" 3.2 " fecha_exportacion="01/09/2026 8:00:00">
  <materias>
    <dmateria codigo="" nombre="" codigo_actividad="Q" idmateria="M00"/>
    <dmateria codigo="MAT" nombre="Matemáticas" codigo_actividad="X" idmateria="M01"/>
    <dmateria codigo="FIS" nombre="Física" codigo_actividad="X" idmateria="FISQ01"/>
    <dmateria codigo="ANO" nombre="Anatomía" codigo_actividad="X" idmateria="Año1X"/>
    <dmateria codigo="LECTIVA" nombre="Lectiva" codigo_actividad="LECTIVA" idmateria="A01"/>
    <dmateria codigo="LECT" nombre="Lectura" codigo_actividad="LECT" idmateria="A09"/>
    <dmateria codigo="TUT" nombre="Tutoría" codigo_actividad="TUT" idmateria="Tutoría€"/>
  </materias>
  <profesores>
    <profesor codigo="JLM" nombre="José Luis" apellido1="Martín" idprofesor="Pñ01"/>
    <profesor codigo="" nombre="Íñigo" apellido1="Etxeberria" idprofesor="P00"/>
  </profesores>
  <aulas>
    <daula codigo="A1" nombre="Aula 1" capacidad_alumnos="30" idaula="Aula Ñ €"/>
    <daula codigo="" nombre="" capacidad_alumnos="" idaula="R00"/>
  </aulas>
  <grupos>
    <dgrupo codigo="1A" nombre="1º A" codigo_nivel="ESO" curso="1" cgrupo="A" idgrupo="Gº1" idcurso="C1"/>
    <dgrupo codigo="" nombre="" codigo_nivel="ESO" curso="1" cgrupo="B" idgrupo="G00" idcurso="C0"/>
  </grupos>
</centro>
<!-- fin -->
)";

// SEMANA is a ninth field that the import never reads, so the import must find the other fields by
// name.
std::vector<FieldSpec> standardSolucFields() {
  return {{"DIA", 'N', 1},       {"HORA", 'N', 2},  {"SESIONES", 'N', 2},
          {"CODGRUPO", 'C', 10}, {"ASIG", 'C', 10}, {"TAREA", 'C', 10},
          {"PROF", 'C', 10},     {"AULA", 'C', 10}, {"SEMANA", 'C', 1}};
}

std::string standardSoluc(const std::vector<RecordSpec>& records) {
  return dbfBytes(DbfLevel::Level7, standardSolucFields(), records);
}

// SEMANA is always "A".
RecordSpec solucRecord(std::string dia, std::string hora, std::string sesiones,
                       std::string codgrupo, std::string asig, std::string tarea, std::string prof,
                       std::string aula) {
  return {{{"DIA", std::move(dia)},
           {"HORA", std::move(hora)},
           {"SESIONES", std::move(sesiones)},
           {"CODGRUPO", std::move(codgrupo)},
           {"ASIG", std::move(asig)},
           {"TAREA", std::move(tarea)},
           {"PROF", std::move(prof)},
           {"AULA", std::move(aula)},
           {"SEMANA", "A"}}};
}

// The working directory and the document's folder are kept apart, as the import allows. result is
// spelled out rather than derived, so it checks resultDocumentPath.
ImportSetup::ImportSetup(std::string_view encoding)
    : htemp(scratch / "HTEMP"),
      folder(scratch / "pladuna"),
      document(folder / "centro.xml"),
      result(folder / "ResultadoHorvalcentro.xml") {
  std::filesystem::create_directories(htemp);
  std::filesystem::create_directories(folder);
  std::string text = kExchangeDocument;
  // Only the encoding declaration changes; the text is then re-encoded to match it.
  if (encoding != "UTF-8") {
    const std::string declaration = "encoding=\"UTF-8\"";
    text.replace(text.find(declaration), declaration.size(),
                 "encoding=\"" + std::string(encoding) + "\"");
    text = latin1WithReferences(text);
  }
  writeFile(document, text);
  exportTables(document, htemp, ',');
}

// The fixed kTimestamp lets result documents be compared exactly.
ImportSettings ImportSetup::settings(char decimalSeparator) const {
  ImportSettings settings;
  settings.workingDirectory = htemp;
  settings.decimalSeparator = decimalSeparator;
  settings.exportTimestamp = kTimestamp;
  return settings;
}

ImportResult ImportSetup::run(char decimalSeparator) const {
  return importSolution(document, settings(decimalSeparator));
}

}  // namespace thp::importer::testing
