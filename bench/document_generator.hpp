#pragma once

// An exchange document shaped like a real school's, of any size, for the
// speed-and-scale benchmark and its test. Seeded: it comes out byte for byte
// the same on every run and every machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace thp::bench {

struct DocumentPlan {
  std::size_t assignments = 20000;
  std::uint64_t seed = 1;
};

// What the export of a generated document must write, as the generator planned
// it: records per table in the order ASIGNOMT, PROFT, AULAT, GRUPOST,
// DIASHORAST, ASIGT.
struct DocumentFacts {
  std::array<std::size_t, 6> records{};
  std::size_t subjects = 0;              // dmateria items that are subjects
  std::size_t activities = 0;            // dmateria items that are activities
  std::size_t duplicateSubjects = 0;     // same code and name as an earlier one: omitted
  std::size_t assignmentsOmitted = 0;    // their subject is a duplicate or unknown
  std::size_t assignmentsNoGroup = 0;    // their group is not in the document
  std::size_t assignmentsNoTeacher = 0;  // without a teacher
  std::uintmax_t bytes = 0;              // size of the document
};

// Writes the exchange document (ISO-8859-1, as the school-management system
// writes it) for plan.assignments teaching assignments: about n/20 subjects and
// activities, n/40 teachers, n/80 rooms, n/60 groups and 30 to 60 time slots.
// Hours are whole numbers or written with '.' as the decimal separator.
DocumentFacts writeDocument(const DocumentPlan& plan, const std::filesystem::path& file);

}  // namespace thp::bench
