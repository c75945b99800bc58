#pragma once

#include <filesystem>

namespace thp::exporter {

// Completes a replacement of the six tables that a killed export left half
// done in directory, and removes its temporary files. Every run that touches
// the working directory starts with it, the import too: it must not read
// SOLUC beside a mixed set of tables.
void recoverInterruptedExport(const std::filesystem::path& directory);

}  // namespace thp::exporter
