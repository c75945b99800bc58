#include "storage/replacement_journal.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "storage/platform.hpp"
#include "storage/retry.hpp"
#include "storage/staged_file.hpp"

namespace thp::journal {
namespace {

namespace fs = std::filesystem;

enum class Direction { Forward, Backward };

struct Entry {
  bool hadPrevious;
  fs::path staged;
  fs::path target;
  fs::path aside() const {
    fs::path name = target.filename();
    name += ".thp-previous.tmp";
    return target.parent_path() / name;
  }
};

bool present(const fs::path& file) {
  std::error_code error;
  return fs::exists(fs::symlink_status(file, error));
}

void removeQuietly(const fs::path& file) { platform::removeFile(file); }

// Writes the journal whole under a temporary name and moves it into place, so
// that it is either absent or complete.
void writeJournal(const fs::path& directory, Direction direction,
                  const std::vector<Entry>& entries) {
  std::string text = direction == Direction::Forward ? "forward\n" : "backward\n";
  for (const auto& e : entries)
    text += (e.hadPrevious ? "1\t" : "0\t") + e.staged.filename().string() + '\t' +
            e.target.filename().string() + '\n';
  StagedFile file(directory / kJournalName);
  {
    platform::UniqueFile out(platform::openFile(file.temporary(), "wb"));
    if (!out || std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() ||
        std::fclose(out.release()) != 0)
      throw Error("No se puede escribir en " + platform::displayPath(directory / kJournalName));
  }
  file.commit();
}

// A journal that cannot be read leaves no way to tell old from new: nothing
// is touched, and the message says what to look at before the journal goes.
Error damagedJournal(const fs::path& directory, const std::vector<std::string>& fileNames) {
  std::string tables;
  for (const auto& name : fileNames) tables += (tables.empty() ? "" : ", ") + name;
  std::string leftovers;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
    if (StagedFile::isTemporaryName(it->path()))
      leftovers += (leftovers.empty() ? "" : ", ") + platform::displayPath(it->path().filename());
  return Error("El diario " + platform::displayPath(directory / kJournalName) +
               " está dañado; revise las tablas de ese directorio\n"
               "No se ha cambiado ninguna tabla: se quedan como están. Revise " +
               tables + " (transhorval show TABLA.DBF las muestra)" +
               (leftovers.empty()
                    ? std::string()
                    : " y los archivos a medio reemplazar que hay a su lado: " + leftovers) +
               "; cuando estén como deben, borre " + kJournalName + " para volver a exportar.");
}

std::string readWhole(const fs::path& file) {
  const platform::UniqueFile in(platform::openFile(file, "rb"));
  if (!in)
    throw Error("No se puede leer " + platform::displayPath(file) + ": " + platform::openFailure());
  auto text = platform::readRest(in.get());
  if (!text) throw Error("No se puede leer " + platform::displayPath(file));
  return std::move(*text);
}

std::optional<std::vector<Entry>> readJournal(const fs::path& journal, const fs::path& directory,
                                              Direction& direction) {
  std::istringstream in(readWhole(journal));
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  if (line == "forward")
    direction = Direction::Forward;
  else if (line == "backward")
    direction = Direction::Backward;
  else
    return std::nullopt;
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string flag, staged, target;
    if (!std::getline(fields, flag, '\t') || !std::getline(fields, staged, '\t') ||
        !std::getline(fields, target) || (flag != "0" && flag != "1") || staged.empty() ||
        target.empty() || fs::path(staged).filename() != fs::path(staged) ||
        fs::path(target).filename() != fs::path(target))
      return std::nullopt;
    entries.push_back({flag == "1", directory / staged, directory / target});
  }
  return entries;
}

void rollForward(const std::vector<Entry>& entries) {
  for (const auto& e : entries)
    if (present(e.staged)) platform::replaceFile(e.staged, e.target);
  // A table set aside whose new version is gone is the only copy left: it goes
  // back, never away.
  for (const auto& e : entries)
    if (present(e.aside()) && !present(e.target))
      platform::replaceFile(e.aside(), e.target);
    else
      removeQuietly(e.aside());
}

// Puts every entry back that it can, so that as little as possible is left
// for the next run; throws the first failure once all were tried.
void rollBack(const std::vector<Entry>& entries) {
  std::optional<Error> failure;
  for (const auto& e : entries) {
    try {
      if (present(e.aside()))
        platform::replaceFile(e.aside(), e.target);
      else if (!e.hadPrevious && !present(e.staged))
        removeQuietly(e.target);  // moved in, and there was nothing before it
      removeQuietly(e.staged);
    } catch (const Error& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

void finish(const fs::path& directory) {
  platform::syncDirectory(directory);
  removeQuietly(directory / kJournalName);
  platform::syncDirectory(directory);
}

// Makes sure that no file has the name a target is to be set aside under, so
// that putting a failed replacement back never takes an earlier run's old
// table for this run's. On Windows a deleted file that another program still
// has open keeps its name until it is closed: that is waited out.
void clearAside(const Entry& e) {
  const bool cleared = platform::retryWhileHeld([&] {
    platform::removeFile(e.aside());
    return present(e.aside()) ? platform::Attempt::Held : platform::Attempt::Done;
  });
  if (!cleared)
    throw Error("No se puede reemplazar " + platform::displayPath(e.target) +
                ": otro programa tiene abierta todavía una versión anterior de la tabla");
}

// Moves a target out of the way of its new version; a failure names the
// target, not the name it was to have meanwhile.
void moveAside(const Entry& e) { platform::replaceFile(e.target, e.aside(), e.target); }

// What a run that could not undo its replacement leaves to the next run.
enum class LeftToNextRun { Nothing, Replacing, Undoing };

// Throws the error being handled again, saying that the tables are not whole
// until the next run has finished what the journal says.
[[noreturn]] void throwNotYetWhole(const fs::path& directory, LeftToNextRun left) {
  try {
    throw;
  } catch (const Error& failure) {
    const std::string said = failure.what();
    throw Error(said + (said.ends_with('.') ? " " : ". ") + "Las tablas de " +
                    platform::displayPath(directory) +
                    " aún no están completas: la próxima ejecución de TransHorvalPladuna " +
                    (left == LeftToNextRun::Replacing ? "terminará de reemplazarlas."
                                                      : "terminará de dejarlas como estaban."),
                failure.code());
  }
}

}  // namespace

void replaceTogether(const fs::path& directory, const std::vector<Replacement>& replacements) {
  std::vector<Entry> entries;
  for (const auto& r : replacements) {
    std::error_code error;
    entries.push_back({fs::is_regular_file(r.target, error), r.staged, r.target});
    platform::syncFile(r.staged);
  }
  for (const auto& e : entries) clearAside(e);
  writeJournal(directory, Direction::Forward, entries);

  try {
    for (const auto& e : entries) {
      if (e.hadPrevious) moveAside(e);
      platform::replaceFile(e.staged, e.target);
    }
  } catch (...) {
    // Undo, waiting out holds far longer: tables left mixed are worse than a
    // wait. Should this be killed too, the journal says to go on undoing.
    const platform::ScopedHoldBudget longer(platform::undoBudget());
    LeftToNextRun left = LeftToNextRun::Replacing;
    try {
      // Without a journal that says to undo, the next run can only go forward,
      // and nothing may be undone now that it would take for done.
      writeJournal(directory, Direction::Backward, entries);
      left = LeftToNextRun::Undoing;
      rollBack(entries);
      finish(directory);
      left = LeftToNextRun::Nothing;
    } catch (const Error&) {
      // the journal stays, and so do the staged files it names
    }
    if (left != LeftToNextRun::Nothing) throwNotYetWhole(directory, left);
    throw;
  }
  platform::syncDirectory(directory);
  for (const auto& e : entries) removeQuietly(e.aside());
  finish(directory);
}

bool isPending(const fs::path& directory) { return present(directory / kJournalName); }

void recover(const fs::path& directory, const std::vector<std::string>& fileNames) {
  const fs::path journal = directory / kJournalName;
  if (isPending(directory)) {
    // What a run left half done is finished as patiently as an undo.
    const platform::ScopedHoldBudget longer(platform::undoBudget());
    Direction direction = Direction::Forward;
    const auto entries = readJournal(journal, directory, direction);
    if (!entries) throw damagedJournal(directory, fileNames);
    if (direction == Direction::Forward)
      rollForward(*entries);
    else
      rollBack(*entries);
    finish(directory);
  }

  // Temporary files of a run killed before it replaced anything.
  std::vector<std::string> prefixes;
  for (const auto& name : fileNames) prefixes.push_back(text::lowerAscii(name) + ".thp-");
  prefixes.push_back(text::lowerAscii(kJournalName) + std::string(".thp-"));
  std::vector<fs::path> strays;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = text::lowerAscii(it->path().filename().string());
    if (!StagedFile::isTemporaryName(it->path())) continue;
    for (const auto& prefix : prefixes)
      if (name.rfind(prefix, 0) == 0) {
        strays.push_back(it->path());
        break;
      }
  }
  for (const auto& stray : strays) removeQuietly(stray);
}

}  // namespace thp::journal
