/*
 * Writes a new file under a unique temporary name beside its target, then moves it onto the
 * target, so the target is either the old file or the complete new one. The name is the target's
 * file name, ".thp-", steady-clock ticks, "-", a process-wide counter and ".tmp". discard deletes
 * the temporary only while pending_ is set. commit clears that flag after the move, and a move
 * leaves it cleared in the source, so at most one object deletes the temporary. isTemporaryName
 * and removeLeftovers recognise that name shape to clear files left by a run that was killed.
 */
#include "storage/staged_file.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "storage/platform.hpp"

namespace thp {
namespace {

constexpr std::string_view kMarker = ".thp-";
constexpr std::string_view kSuffix = ".tmp";

std::filesystem::path temporaryFor(const std::filesystem::path& target) {
  // Shared by all threads, so two files staged within the same clock tick still get different
  // names.
  static std::atomic<unsigned long> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string unique = std::to_string(stamp) + "-" + std::to_string(++counter);
  std::filesystem::path name = target.filename();  // as it is, whatever its characters
  name += std::string(kMarker) + unique + std::string(kSuffix);
  return target.parent_path() / name;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryFor(target_)) {}

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      pending_(other.pending_) {
  other.pending_ = false;
}

void StagedFile::commit() {
  try {
    platform::syncFile(temporary_);
  } catch (const Error&) {
    // A failed sync is reported against the target, not the temporary name.
    throw Error("No se puede escribir en " + platform::displayPath(target_));
  }
  platform::replaceFile(temporary_, target_);
  // The flag is cleared only after a successful move, so a failed move leaves the temporary for
  // the destructor to delete.
  pending_ = false;
  platform::syncDirectory(target_.parent_path());
}

void StagedFile::discard() noexcept {
  if (!pending_) return;
  platform::removeFile(temporary_);
  pending_ = false;
}

bool StagedFile::isTemporaryName(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // "A.DBF.thp-1-2.tmp" matches; a name lacking the ".tmp" ending, such as "A.DBF.thp-1-2", does
  // not.
  return name.find(kMarker) != std::string::npos && name.size() > kSuffix.size() &&
         name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

void StagedFile::removeLeftovers(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + std::string(kMarker);
  std::vector<std::filesystem::path> found;
  std::error_code error;
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The prefix ties a match to this target, compared with case kept, so leftovers of other
    // tables are untouched.
    if (name.rfind(prefix, 0) == 0 && isTemporaryName(it->path())) found.push_back(it->path());
  }
  // Matches are collected first and only deleted after the directory has been fully read.
  for (const auto& file : found) platform::removeFile(file);
}

}  // namespace thp
