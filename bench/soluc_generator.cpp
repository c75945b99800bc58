/*
 * Builds a SOLUC.DBF table for a benchmark from the ASIGT, AULAT and DIASHORAST tables already in
 * a directory. For each assignment it plans a number of records derived from its HORAS and draws a
 * slot, a room, a kind and a session count for each from one seeded generator. It then sorts the
 * plan by slot and writes the header and records byte by byte through a BlockFile. While writing,
 * it tallies the counts the import must reproduce and, on request, fills one SolucEntry per record
 * in stored order.
 */
#include "bench/soluc_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/text.hpp"
#include "bench/block_file.hpp"
#include "bench/random.hpp"
#include "formats/dbf/table.hpp"
#include "tests/support/dbf_builder.hpp"

namespace thp::bench {
namespace {

using testsupport::DbfLevel;

// Shared by the header and every record, so the order here must match the order of the values
// array in writeSoluc.
const std::vector<testsupport::FieldSpec>& solucFields() {
  static const std::vector<testsupport::FieldSpec> fields = {
      {"DIA", 'N', 1},   {"HORA", 'N', 2},   {"SESIONES", 'N', 2}, {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10}, {"TAREA", 'C', 10}, {"PROF", 'C', 10},    {"AULA", 'C', 10}};
  return fields;
}

// The level 7 header as the timetabling program's engine writes it, last
// updated on 15 June 2026.
std::string solucHeader(std::size_t records) {
  // The record count is narrowed to 32 bits for the header.
  return testsupport::dbfHeader(
      {DbfLevel::Level7, solucFields(), static_cast<std::uint32_t>(records), {126, 6, 15}, {}});
}

// One planned SOLUC record.
struct Planned {
  std::uint32_t assignment;  // ASIGT record
  // Unique per record, since it is the plan's size before the push, so the sort below has no ties.
  std::uint32_t serial;      // order of planning, the last sort key
  std::uint32_t room;        // AULAT record, kNoRoom for none
  std::uint16_t slot;        // DIASHORAST record
  std::uint8_t kind;         // see below
  std::uint8_t sessions;
};
// kNormal is zero, so a value-initialised Planned starts as a normal record.
enum : std::uint8_t { kNormal, kZeroDay, kUnknownSubject, kDeleted, kGuardTask };
// A room of kNoRoom leaves the AULA field empty and gives the entry no room identifier.
constexpr std::uint32_t kNoRoom = 0xFFFFFFFFu;

// How often, in thousandths, a record is of each kind the import must tell
// apart; the rest are normal.
constexpr unsigned kZeroDayPerMille = 2;
constexpr unsigned kUnknownSubjectPerMille = 2;
constexpr unsigned kDeletedPerMille = 3;
constexpr unsigned kGuardTaskPerMille = 5;
constexpr unsigned kNoRoomPerMille = 30;
constexpr unsigned kTwoSessionsPerMille = 100;

// The kind of a record from a draw below 1000.
std::uint8_t recordKind(std::size_t draw) {
  // The kinds take consecutive ranges of the draw: 0-1 zero day, 2-3 unknown subject, 4-6 deleted,
  // 7-11 guard task, and 12-999 normal, so 988 draws in 1000 are normal.
  std::size_t bound = kZeroDayPerMille;
  if (draw < bound) return kZeroDay;
  if (draw < (bound += kUnknownSubjectPerMille)) return kUnknownSubject;
  if (draw < (bound += kDeletedPerMille)) return kDeleted;
  if (draw < (bound += kGuardTaskPerMille)) return kGuardTask;
  return kNormal;
}

}  // namespace

SolucFacts writeSoluc(const std::filesystem::path& directory, std::uint64_t seed,
                      std::vector<SolucEntry>* entries) {
  const dbf::Table asigt = dbf::Table::open(directory / "ASIGT.DBF", dbf::Access::Shared);
  const dbf::Table aulat = dbf::Table::open(directory / "AULAT.DBF", dbf::Access::Shared);
  const dbf::Table franjas = dbf::Table::open(directory / "DIASHORAST.DBF", dbf::Access::Shared);

  struct Slot {
    int day, hour;
  };
  std::vector<Slot> slots;
  const std::size_t dia = franjas.field("DIA");
  const std::size_t hora = franjas.field("HORA");
  for (std::size_t r = 0; r < franjas.recordCount(); ++r)
    slots.push_back({franjas.integer(r, dia), franjas.integer(r, hora)});
  // With an empty DIASHORAST one slot, day 1 hour 1, stands in, so every draw of a slot index has
  // a nonzero bound.
  if (slots.empty()) slots.push_back({1, 1});

  const std::size_t casig = asigt.field("CASIG"), cprof = asigt.field("CPROF"),
                    cgrup = asigt.field("CGRUP"), ctarea = asigt.field("CTAREA"),
                    horas = asigt.field("HORAS"), idasig = asigt.field("IDASIG"),
                    idgrup = asigt.field("IDGRUP"), idprof = asigt.field("IDPROF");
  const std::size_t abrev = aulat.field("ABREV"), idaula = aulat.field("IDAULA");

  // Every draw comes from this generator in a fixed order per record, so the same seed and tables
  // give the same plan.
  Random random(seed ^ 0x50C0DBFULL);
  std::vector<Planned> planned;
  planned.reserve(asigt.recordCount() * 4);
  for (std::size_t a = 0; a < asigt.recordCount(); ++a) {
    const double hours = asigt.number(a, horas, '.');
    // Rounded half away from zero with at least one record: HORAS 3 gives lround(4.5) = 5 records,
    // HORAS 1 gives 2, and HORAS 0 gives 1.
    const long wanted = std::max(1L, std::lround(hours * 1.5));
    for (long k = 0; k < wanted; ++k) {
      Planned p{};
      p.assignment = static_cast<std::uint32_t>(a);
      p.serial = static_cast<std::uint32_t>(planned.size());
      p.slot = static_cast<std::uint16_t>(random.below(slots.size()));
      // With no AULAT records neither draw happens; otherwise the room index is drawn only when
      // the no-room chance fails.
      p.room = aulat.recordCount() == 0 || random.chance(kNoRoomPerMille)
                   ? kNoRoom
                   : static_cast<std::uint32_t>(random.below(aulat.recordCount()));
      p.kind = recordKind(random.below(1000));
      p.sessions = random.chance(kTwoSessionsPerMille) ? 2 : 1;
      planned.push_back(p);
    }
  }
  // Stored by day and hour, as the program leaves its solution.
  std::sort(planned.begin(), planned.end(), [](const Planned& x, const Planned& y) {
    // The slot is an index in DIASHORAST's record order, not its day and hour values; equal slots
    // keep their planning order.
    return x.slot != y.slot ? x.slot < y.slot : x.serial < y.serial;
  });

  BlockFile file(directory / "SOLUC.DBF");
  SolucFacts facts;
  facts.records = planned.size();
  std::string& block = file.block();
  // The header carries the final record count before any record is appended to the same block.
  block += solucHeader(planned.size());
  // Entries are appended after whatever the vector already holds.
  if (entries != nullptr) entries->reserve(entries->size() + planned.size());
  for (const Planned& p : planned) {
    const Slot slot = slots[p.slot];
    // A zero-day record keeps its slot's hour; only the day is written as 0.
    const int day = p.kind == kZeroDay ? 0 : slot.day;
    const std::string subjectCode = p.kind == kUnknownSubject
                                        ? "#" + std::to_string(p.serial % 1000000)
                                        : std::string(asigt.rawText(p.assignment, casig));
    const std::string_view room =
        p.room == kNoRoom ? std::string_view{} : aulat.rawText(p.room, abrev);
    const std::string_view group = asigt.rawText(p.assignment, cgrup);
    const std::string_view teacher = asigt.rawText(p.assignment, cprof);
    const std::string dayText = std::to_string(day);
    const std::string hourText = std::to_string(slot.hour);
    const std::string sessionsText = std::to_string(p.sessions);
    const std::string_view task =
        p.kind == kGuardTask ? std::string_view("GUAR") : asigt.rawText(p.assignment, ctarea);
    const std::array<std::string_view, 8> values = {dayText,     hourText, sessionsText, group,
                                                    subjectCode, task,     teacher,      room};
    testsupport::appendDbfRecord(block, DbfLevel::Level7, solucFields(), values,
                                 p.kind == kDeleted);
    file.flushIfFull();

    SolucEntry entry;
    entry.deleted = p.kind == kDeleted;
    // A record gives an entry only if it is not deleted, has a nonzero day and hour, and has a
    // known subject. A DIASHORAST slot with day or hour 0 also gives no entry, even for a normal
    // record.
    entry.givesEntry = !entry.deleted && day != 0 && slot.hour != 0 && p.kind != kUnknownSubject;
    facts.deleted += entry.deleted ? 1 : 0;
    if (!entry.deleted) {
      // Zero days are counted from the written day, so normal records on a day-0 slot count too.
      facts.zeroDay += day == 0 ? 1 : 0;
      facts.unknownSubject += p.kind == kUnknownSubject ? 1 : 0;
    }
    facts.entries += entry.givesEntry ? 1 : 0;
    // The facts are tallied before this point, so they are complete even without an entries
    // vector.
    if (entries == nullptr) continue;
    entry.day = day;
    entry.hour = slot.hour;
    // Taken from the assignment even for an unknown-subject record, whose written code is the
    // placeholder.
    entry.subjectId = text::fromCp1252(asigt.rawText(p.assignment, idasig));
    // Each identifier is filled only when the code written for it is non-empty.
    if (!group.empty()) entry.groupId = text::fromCp1252(asigt.rawText(p.assignment, idgrup));
    if (!teacher.empty()) entry.teacherId = text::fromCp1252(asigt.rawText(p.assignment, idprof));
    if (!room.empty()) entry.roomId = text::fromCp1252(aulat.rawText(p.room, idaula));
    entries->push_back(std::move(entry));
  }
  // The end-of-file mark follows the last record; close reports the file's size in bytes.
  block += testsupport::kDbfEndOfFile;
  facts.bytes = file.close();
  return facts;
}

}  // namespace thp::bench
