#pragma once

#include <array>
#include <string>
#include <vector>

#include "export/code_numbering.hpp"
#include "export/export_report.hpp"
#include "export/table_set.hpp"
#include "formats/xml/exchange_document.hpp"

namespace thp::exporter {

// What the transforms of one export run share: the loaded document, the new
// tables, the subject code registries and the report.
struct ExportContext {
  const xml::ExchangeDocument& document;
  TableSet& tables;
  char decimalSeparator;
  ExportReport& report;

  // The subject and activity passes' registries: written codes and seen names,
  // compared exactly. New for every run, so every run rebuilds ASIGNOMT alike.
  ExactCodes ListaCodigos;
  ExactCodes ListaNombres;

  // The identifier of each record written to ASIGNOMT, PROFT and GRUPOST, whole
  // and in record order: the assignments are joined on these, since the tables
  // hold only as much of an identifier as their field's width.
  std::array<std::vector<std::string>, kTableCount> identifiers{};
};

// The transforms, in the order of the export run.
void ExportarMaterias(ExportContext& context);
void ExportarActividades(ExportContext& context);
void ExportarProfesores(ExportContext& context);
void ExportarAulas(ExportContext& context);
void ExportarGrupos(ExportContext& context);
void ExportarFranjas(ExportContext& context);
void ExportarAsignaturas(ExportContext& context);

}  // namespace thp::exporter
