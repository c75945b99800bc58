/*
 * Helpers for the reliability tests, which run the command-line tool as a child process and
 * inspect what it leaves behind. ToolProcess and runTool start the tool with an environment built
 * by toolOptions and turn the child's result into an Outcome. snapshot, differences and leftovers
 * compare a directory tree before and after a run, and find temporary or journal files by name.
 * FileHolder and TimedHold start the THP_HOLD_FILE helper and read its first output line to learn
 * whether it got the file, and Immutable protects a path for the length of a scope. schoolDocument
 * and writeSoluc build inputs of a given SchoolSize, and count keeps named totals under a mutex
 * that are printed when the program exits.
 */
#include "tests/reliability/reliability_support.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <iostream>
#include <mutex>
#include <stdexcept>

#include "tests/support/dbf_builder.hpp"

#ifndef _WIN32
// The process environment, walked entry by entry in toolOptions to find the locale variables
// inherited from the test run.
extern char** environ;
#endif

namespace thp::reliability {
namespace {

namespace fs = std::filesystem;

// The environment the tool gets: ours, without what would point it at
// another working directory or language, and the locale asked for.
testsupport::ProcessOptions toolOptions(const RunOptions& options) {
  testsupport::ProcessOptions result;
  // A nullopt value removes the variable from the child's environment instead of setting it, so
  // the tool never sees an inherited working directory.
  result.environment["TRANSHORVAL_HTEMP"] = std::nullopt;
  // When holdWaitMs is nullopt the variable is removed, and the tool falls back to its own wait
  // budget.
  result.environment["TRANSHORVAL_WAIT_MS"] = options.holdWaitMs;
#ifndef _WIN32
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    // rfind(prefix, 0) == 0 is a starts-with test; it also matches LC_ALL itself, so that variable
    // is cleared here like the others.
    if (name.rfind("LC_", 0) == 0 || name == "LANG" || name == "LANGUAGE")
      result.environment[name] = std::nullopt;
  }
  // Set only after the loop, because the loop's nullopt for LC_ALL would otherwise overwrite the
  // requested locale.
  result.environment["LC_ALL"] = options.locale;
#endif
  result.writeLimit = options.writeLimit;
  result.input = std::string();  // the tool reads nothing
  return result;
}

// Takes the process outcome by rvalue so the captured output and error text are moved out rather
// than copied.
Outcome outcomeOf(testsupport::ProcessOutcome&& process) {
  Outcome outcome;
  outcome.exitCode = process.exitCode;
  outcome.killed = process.killed;
  outcome.signal = process.signal;
  outcome.out = std::move(process.out);
  outcome.err = std::move(process.err);
  return outcome;
}

// Totals shared by every test. The destructor of the function-local static runs at program exit,
// which is when the "reliability: <what> <n>" lines appear, one per key in sorted order.
struct Counts {
  std::mutex mutex;
  std::map<std::string, std::size_t> counts;
  ~Counts() {
    for (const auto& [what, n] : counts) std::cout << "reliability: " << what << " " << n << '\n';
  }
};

// A function-local static, so it is built on first use and its initialisation is thread-safe.
Counts& counts() {
  static Counts instance;
  return instance;
}

}  // namespace

// THP_TOOL is a macro that the build defines with the path to the tool's executable.
std::string toolPath() { return THP_TOOL; }

void count(const std::string& what, std::size_t n) {
  // Tests may call count from several threads, so each update of the map happens under the lock.
  std::lock_guard<std::mutex> lock(counts().mutex);
  // operator[] starts an unseen key at zero, so the first call for a name simply stores n.
  counts().counts[what] += n;
}

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const RunOptions& options)
    : process_(toolPath(), arguments, toolOptions(options)) {}

Outcome ToolProcess::wait() { return outcomeOf(process_.wait()); }

Outcome ToolProcess::kill() { return outcomeOf(process_.kill()); }

Outcome runTool(const std::vector<std::string>& arguments, const RunOptions& options) {
  // Builds a temporary ToolProcess and waits on it at once, so the call returns only after the
  // child has ended.
  return ToolProcess(arguments, options).wait();
}

Tree snapshot(const std::filesystem::path& directory) {
  Tree tree;
  // Walks every depth of the tree. Each file's bytes are read whole, so the snapshot's size grows
  // with the contents of the tree.
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // generic_string uses '/' separators on every platform, so keys from POSIX and Windows runs
    // compare equal. std::map keeps the keys sorted.
    const std::string name = fs::relative(entry.path(), directory).generic_string();
    tree[name] = entry.is_directory() ? std::string("<dir>") : readFile(entry.path());
  }
  return tree;
}

// Example: before {a: "x", b: "y"} and after {a: "z", c: ""} give "~a", "-b", "+c". Removed and
// changed paths come first, in before's key order, followed by added paths in after's order.
std::vector<std::string> differences(const Tree& before, const Tree& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end())
      changed.push_back("-" + name);
    else if (found->second != bytes)
      changed.push_back("~" + name);
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) changed.push_back("+" + name);
  return changed;
}

std::vector<std::string> leftovers(const std::filesystem::path& directory) {
  Tree names;
  // Only the names are needed, so operator[] inserts each path with an empty value and no file is
  // read.
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    names[fs::relative(entry.path(), directory).generic_string()];
  return leftovers(names);
}

std::vector<std::string> leftovers(const Tree& tree) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : tree) {
    // Only the last path component is tested, so a matching directory name higher up does not make
    // the files beneath it count.
    const std::string file = fs::path(name).filename().string();
    // Catches any name containing ".thp-", the exact name TRANSHORVAL.JNL, and names beginning
    // with "transhorval-check-".
    if (file.find(".thp-") != std::string::npos || file == "TRANSHORVAL.JNL" ||
        file.rfind("transhorval-check-", 0) == 0)
      found.push_back(name);
  }
  return found;
}

FileHolder::FileHolder(const std::string& mode, const std::filesystem::path& path) {
  // Its standard input stays open: the holder lets go when it closes.
  holder_.emplace(THP_HOLD_FILE, std::vector<std::string>{mode, path.string()});
  // The helper's first line of output says whether it got the file; any other text is the reason
  // it did not.
  const std::string said = holder_->readLine();
  if (said != "held") {
    // On failure the child is waited for and reset before the exception is thrown, so it has ended
    // before the error reaches the test.
    holder_->wait();
    holder_.reset();
    throw std::runtime_error("cannot hold " + path.string() + " (" + mode + "): " + said);
  }
}

FileHolder::~FileHolder() { release(); }

void FileHolder::release() {
  // holder_ is emptied afterwards, so a second call, or the destructor after an explicit release,
  // finds nothing left to wait for.
  if (holder_) holder_->wait();
  holder_.reset();
}

TimedHold::TimedHold(const std::string& mode, const std::filesystem::path& path,
                     std::chrono::milliseconds length,
                     const std::optional<std::filesystem::path>& after) {
  // The helper gets the hold length in milliseconds as text, and optionally the path whose
  // appearance starts the hold.
  std::vector<std::string> arguments = {mode, path.string(), std::to_string(length.count())};
  if (after) arguments.push_back(after->string());
  holder_.emplace(THP_HOLD_FILE, arguments);
  const std::string said = holder_->readLine();
  // With `after` given the helper first reports "waiting" because it is watching for that file;
  // without it the helper reports "held" straight away.
  if (said != (after ? "waiting" : "held")) {
    // The rest of the helper's output is added to the exception text after its first line.
    const auto rest = holder_->wait();
    holder_.reset();
    throw std::runtime_error("cannot hold " + path.string() + " (" + mode + "): " + said +
                             rest.out);
  }
}

bool TimedHold::finish() {
  if (!holder_) return false;
  const auto outcome = holder_->wait();
  holder_.reset();
  // Counts as a hold only if the helper exited with 0 and reported "released"; a watch that never
  // saw `after` appear returns false.
  return outcome.exitCode == 0 && outcome.out.find("released") != std::string::npos;
}

namespace {

#ifdef _WIN32

bool setImmutable(const std::filesystem::path& path, bool on) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // Directories are refused here, so Immutable::available() is false for them on Windows.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  // Only the read-only bit is changed; every other attribute is written back as it was read.
  return SetFileAttributesW(path.c_str(), on ? (attributes | FILE_ATTRIBUTE_READONLY)
                                             : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) != 0;
}

#else

bool setImmutable(const std::filesystem::path& path, bool on) {
  // Opened read-only so the call also works on a directory; O_NONBLOCK avoids blocking when the
  // path is a FIFO or a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the current inode flags first, so only the immutable bit changes when they are written
  // back.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Setting or clearing FS_IMMUTABLE_FL needs the CAP_LINUX_IMMUTABLE capability and file-system
    // support; without them the call fails and false is returned.
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

#endif

}  // namespace

Immutable::Immutable(std::filesystem::path path) : path_(std::move(path)) {
  set_ = setImmutable(path_, true);
}

Immutable::~Immutable() {
  // The flag is cleared only if this object set it, so a flag that was already present before is
  // never removed by it.
  if (set_) setImmutable(path_, false);
}

std::string schoolDocument(const SchoolSize& size, int variant) {
  const std::string v = std::to_string(variant);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The school's code and year are fixed; only the name varies with variant.
  xml += "<centro codigo_interno=\"28000001\" nombre=\"IES Prueba " + v +
         "\" curso=\"2026-2027\" version=\"3.2\">\n<materias>\n";
  for (std::size_t i = 0; i < size.subjects; ++i) {
    const std::string n = std::to_string(i);
    xml += "<dmateria codigo=\"S" + n + "\" nombre=\"Materia " + n + " versión " + v +
           "\" codigo_actividad=\"S" + n + "\" idmateria=\"M" + n + "\"/>\n";
  }
  xml += "</materias>\n<profesores>\n";
  for (std::size_t i = 0; i < size.teachers; ++i) {
    const std::string n = std::to_string(i);
    xml += "<profesor codigo=\"T" + n + "\" nombre=\"Profesor " + n + "\" apellido1=\"Apellido " +
           v + "\" apellido2=\"Núñez\" documento=\"" + n + "Z\" idprofesor=\"P" + n + "\"/>\n";
  }
  xml += "</profesores>\n<aulas>\n";
  for (std::size_t i = 0; i < size.rooms; ++i) {
    const std::string n = std::to_string(i);
    // Capacities cycle from 20 to 34. Example: i = 2 and variant = 1 give 20 + 3 % 15 = 23.
    xml += "<daula codigo=\"R" + n + "\" nombre=\"Aula " + n + "\" capacidad_alumnos=\"" +
           std::to_string(20 + (i + static_cast<std::size_t>(variant)) % 15) + "\" idaula=\"A" + n +
           "\"/>\n";
  }
  xml += "</aulas>\n<grupos>\n";
  for (std::size_t i = 0; i < size.groups; ++i) {
    const std::string n = std::to_string(i);
    xml += "<dgrupo codigo=\"G" + n + "\" nombre=\"Grupo " + n + " " + v +
           "\" codigo_nivel=\"ESO\" curso=\"" + std::to_string(1 + i % 4) +
           "\" cgrupo=\"A\" idgrupo=\"GR" + n + "\" idcurso=\"C" + std::to_string(i % 4) + "\"/>\n";
  }
  xml += "</grupos>\n<franjashorarias>\n";
  // Every slot of a variant starts and ends at the same minute, from :10 to :59. Example: variant
  // 3 gives ":13".
  const std::string minutes = ":" + std::to_string(10 + variant % 50);
  for (std::size_t i = 0; i < size.slots; ++i) {
    // Slot i is position i % 6 of day i / 6 % 5. Example: i = 7 gives hour 9, "09:MM" to "10:MM",
    // day 2, position 2. From i = 30 on, the days repeat.
    const std::size_t hour = 8 + i % 6;
    const std::string start = (hour < 10 ? "0" : "") + std::to_string(hour);
    const std::string end = (hour + 1 < 10 ? "0" : "") + std::to_string(hour + 1);
    xml += "<franjahoraria dia_semana=\"" + std::to_string(1 + i / 6 % 5) + "\" posicion=\"" +
           std::to_string(1 + i % 6) + "\" hora_inicio=\"" + start + minutes + "\" hora_final=\"" +
           end + minutes + "\"/>\n";
  }
  xml += "</franjashorarias>\n<asignaturas>\n";
  // The i % groups, i % subjects and i % teachers below need those counts to be nonzero whenever
  // assignments is more than zero.
  for (std::size_t i = 0; i < size.assignments; ++i)
    xml += "<dasignatura cgrupo=\"GR" + std::to_string(i % size.groups) + "\" casig=\"M" +
           std::to_string(i % size.subjects) + "\" cprofe=\"P" + std::to_string(i % size.teachers) +
           "\" conexion=\"\" nhoras=\"" +
           std::to_string(1 + (i + static_cast<std::size_t>(variant)) % 5) + "\"/>\n";
  xml += "</asignaturas>\n</centro>\n";
  return xml;
}

void writeSoluc(const std::filesystem::path& file, const SchoolSize& size, std::size_t records) {
  using testsupport::DbfLevel;
  // Field names and types follow the tool's SOLUC layout; the widths are given in bytes.
  const std::vector<testsupport::FieldSpec> fields = {
      {"DIA", 'I', 4},   {"HORA", 'I', 4},   {"SESIONES", 'C', 2}, {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10}, {"TAREA", 'C', 10}, {"PROF", 'C', 10},    {"AULA", 'C', 10}};
  std::string bytes = testsupport::dbfHeader(
      {DbfLevel::Level7, fields, static_cast<std::uint32_t>(records), {}, std::nullopt});
  for (std::size_t i = 0; i < records; ++i) {
    const std::string subject = "S" + std::to_string(i % size.subjects);
    // Example: i = 7 gives DIA 3, HORA 2, group G1, subject S1, teacher T3 and room R1 with the
    // default size. TAREA is "LECT" whenever i is a multiple of 3.
    const std::string values[] = {std::to_string(1 + i % 5),
                                  std::to_string(1 + i / 5 % 6),
                                  "1",
                                  "G" + std::to_string(i % size.groups),
                                  subject,
                                  i % 3 == 0 ? "LECT" : subject,
                                  "T" + std::to_string(i % size.teachers),
                                  "R" + std::to_string(i % size.rooms)};
    const std::vector<std::string_view> views(std::begin(values), std::end(values));
    testsupport::appendDbfRecord(bytes, DbfLevel::Level7, fields, views);
  }
  // kDbfEndOfFile is appended after the last record as the table's closing byte.
  writeFile(file, bytes + testsupport::kDbfEndOfFile);
}

}  // namespace thp::reliability
