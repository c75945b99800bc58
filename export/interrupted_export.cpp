/*
 * Runs the journal's recovery on directory, naming the exported tables' files.
 */
#include "export/interrupted_export.hpp"

#include "formats/timetable_tables.hpp"
#include "storage/replacement_journal.hpp"

namespace thp::exporter {

void recoverInterruptedExport(const std::filesystem::path& directory) {
  journal::recover(directory, tables::exportedFileNames());
}

}  // namespace thp::exporter
