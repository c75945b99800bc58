#pragma once

// The SOLUC table that the timetabling program would leave for an exported
// generated document, for the speed-and-scale benchmark and its test. Seeded:
// it comes out byte for byte the same on every run and every machine.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace thp::bench {

// One SOLUC record as the generator wrote it, with the identifiers the import
// must find for it (UTF-8), taken from the exported ASIGT and AULAT.
struct SolucEntry {
  bool deleted = false;
  bool givesEntry = false;  // day and hour set, subject known: a dsolucion is due
  int day = 0;
  int hour = 0;
  std::string subjectId;  // ASIGT's IDASIG
  std::string groupId;    // ASIGT's IDGRUP when it has a group code, else empty
  std::string teacherId;  // ASIGT's IDPROF when it has a teacher code, else empty
  std::string roomId;     // AULAT's IDAULA when a room is given, else empty
};

struct SolucFacts {
  std::size_t records = 0;  // all records, deleted ones included
  std::size_t entries = 0;  // dsolucion elements the import must write
  std::size_t deleted = 0;
  std::size_t unknownSubject = 0;
  std::size_t zeroDay = 0;
  std::uintmax_t bytes = 0;
};

// Writes DIRECTORY/SOLUC.DBF (dBase level 7, composed byte by byte, not by the
// tool's table writer) from the tables an export left in DIRECTORY: about one
// and a half entries per hour of each ASIGT record, on the days and hours of
// DIASHORAST, in AULAT's rooms, with a few records of each kind the import must
// tell apart. When `entries` is given it receives every record in stored order.
SolucFacts writeSoluc(const std::filesystem::path& directory, std::uint64_t seed,
                      std::vector<SolucEntry>* entries = nullptr);

}  // namespace thp::bench
