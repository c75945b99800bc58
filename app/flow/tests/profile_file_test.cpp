// Horvalen.ini is shared with the calling program: one key changes, every
// other byte stays.
#include "app/flow/profile_file.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::flow::profile {
namespace {

using testsupport::entriesOf;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Each case holds a label for the failure message, the file's bytes before, and the bytes expected
// after Transformado is set to 1.
struct Case {
  const char* what;
  std::string before;
  std::string after;
};

TEST(ProfileFile, ChangesOnlyTheKeysLine) {
  const Case cases[] = {
      {"empty file", "", "[Transformadores]\r\nTransformado=1\r\n"},
      {"value replaced, the rest kept byte for byte",
       "; Configuraci\xF3n de Horval\r\n[General]\r\nRuta=C:\\HTEMP\r\n\r\n[Transformadores]\r\n"
       "Transformado=0\r\nOtro=5\r\n",
       "; Configuraci\xF3n de Horval\r\n[General]\r\nRuta=C:\\HTEMP\r\n\r\n[Transformadores]\r\n"
       "Transformado=1\r\nOtro=5\r\n"},
      {"section and key matched without regard to case, their spelling kept",
       "[TRANSFORMADORES]\r\ntransformado = -1\r\n", "[TRANSFORMADORES]\r\ntransformado =1\r\n"},
      {"blanks around names", "[ Transformadores ]\r\n  Transformado\t=0\r\n",
       "[ Transformadores ]\r\n  Transformado\t=1\r\n"},
      {"the same key in another section is not ours",
       "[Otros]\r\nTransformado=7\r\n[Transformadores]\r\nTransformado=0\r\n",
       "[Otros]\r\nTransformado=7\r\n[Transformadores]\r\nTransformado=1\r\n"},
      {"first of two sections of the name",
       "[Transformadores]\r\nA=1\r\n[Transformadores]\r\nTransformado=0\r\n",
       "[Transformadores]\r\nA=1\r\nTransformado=1\r\n[Transformadores]\r\nTransformado=0\r\n"},
      {"a commented-out key does not count; the key goes after the section's last line",
       "[Transformadores]\r\n;Transformado=0\r\nOtro=5\r\n\r\n[Siguiente]\r\n",
       "[Transformadores]\r\n;Transformado=0\r\nOtro=5\r\nTransformado=1\r\n\r\n[Siguiente]\r\n"},
      {"a key that only starts the same is another key", "[Transformadores]\r\nTransformados=0\r\n",
       "[Transformadores]\r\nTransformados=0\r\nTransformado=1\r\n"},
      {"missing section appended, LF file keeps LF", "[General]\nRuta=x\n",
       "[General]\nRuta=x\n[Transformadores]\nTransformado=1\n"},
      {"last line without line end", "[General]\r\nRuta=x",
       "[General]\r\nRuta=x\r\n[Transformadores]\r\nTransformado=1\r\n"},
      {"key added to a section that ends the file without line end", "[Transformadores]",
       "[Transformadores]\r\nTransformado=1"},
      {"empty value", "[Transformadores]\r\nTransformado=\r\n",
       "[Transformadores]\r\nTransformado=1\r\n"},
  };
  // The cases show the following rules. Section and key match ignoring case and surrounding
  // blanks, and the line keeps its own text up to and including '=', so "transformado = -1"
  // becomes "transformado =1". Only the first section of the name is searched. A missing key goes
  // after the section's last non-blank line. LF files stay LF, and CRLF is used otherwise. A final
  // line without a line end gets one before a new section, but a key added after a bare last
  // section header gets no line end of its own.
  for (const Case& c : cases)
    EXPECT_EQ(withValue(c.before, "Transformadores", "Transformado", "1"), c.after) << c.what;
}

// A missing file is created and negatives keep their sign. A second write replaces the value
// instead of adding a line.
TEST(ProfileFile, CreatesTheFileAndWritesNegativeValues) {
  ScratchDir dir;
  writeInteger(dir / "Horvalen.ini", "Transformadores", "Transformado", -1);
  EXPECT_EQ(readFile(dir / "Horvalen.ini"), "[Transformadores]\r\nTransformado=-1\r\n");
  writeInteger(dir / "Horvalen.ini", "Transformadores", "Transformado", 0);
  EXPECT_EQ(readFile(dir / "Horvalen.ini"), "[Transformadores]\r\nTransformado=0\r\n");
}

// The error names the path for a directory, for a file inside a missing folder, and for a
// read-only file. The missing folder must not be created along the way.
TEST(ProfileFile, UnwritableFileIsReportedByName) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "carpeta");  // a directory where the file should be
  std::vector<std::filesystem::path> unwritable = {dir / "carpeta", dir / "falta" / "Horvalen.ini"};
#ifdef _WIN32
  const bool readOnlyHolds = true;
#else
  const bool readOnlyHolds = geteuid() != 0;  // root writes into read-only files
#endif
  if (readOnlyHolds) {
    writeFile(dir / "solo-lectura.ini", "[General]\r\n");
    std::filesystem::permissions(dir / "solo-lectura.ini", std::filesystem::perms::owner_read);
    unwritable.push_back(dir / "solo-lectura.ini");
  }
  for (const auto& file : unwritable) {
    try {
      writeInteger(file, "Transformadores", "Transformado", 1);
      ADD_FAILURE() << "no error for " << file;
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), "Unable to write to " + file.string());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "falta"));
}

// A virus scanner or a backup agent holds the file for a moment, sharing
// nothing: the write waits it out.
TEST(ProfileFile, AFileHeldForAMomentIsWaitedOut) {
#ifndef _WIN32
  GTEST_SKIP() << "on POSIX an open file is no obstacle to a write";
#else
  // The file is opened with share mode 0, so every other open fails until the thread closes it a
  // second later. writeInteger must keep retrying for that long instead of failing. Afterwards no
  // file other than Horvalen.ini may remain in the folder.
  ScratchDir dir;
  const std::filesystem::path file = dir / "Horvalen.ini";
  writeFile(file, "[General]\r\nDir=C:\\HTEMP\r\n");
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread scanner([held] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    CloseHandle(held);
  });
  EXPECT_NO_THROW(writeInteger(file, "Transformadores", "Transformado", 1));
  // Joining before reading makes sure the handle is closed, so the read is not refused.
  scanner.join();
  EXPECT_EQ(readFile(file),
            "[General]\r\nDir=C:\\HTEMP\r\n[Transformadores]\r\nTransformado=1\r\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"Horvalen.ini"});
#endif
}

#ifndef _WIN32
// Writes in a child process whose files cannot grow beyond `limit` bytes, as on
// a full disk; true when the child saw the error the dialog shows.
bool writeWithLimit(const std::filesystem::path& file, rlim_t limit) {
  // The child exits 0 when the expected error was thrown, 2 for another message, and 1 when the
  // write succeeded. SIGXFSZ is ignored so that going past the RLIMIT_FSIZE cap makes the write
  // call fail instead of killing the child. _exit skips the copied atexit handlers and stdio
  // buffers.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    try {
      writeInteger(file, "Transformadores", "Transformado", -1);
    } catch (const Error& error) {
      _exit(error.what() == "Unable to write to " + file.string() ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  // A child ended by a signal is not WIFEXITED, so it counts as false, like every exit code other
  // than 0.
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(ProfileFile, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to stand for a full disk";
#else
  // Turning "0" into "-1" grows the file by one byte, so every limit up to the old size cuts the
  // write short. Each failure must leave the old bytes and no extra file.
  ScratchDir dir;
  const auto file = dir / "Horvalen.ini";
  const std::string before =
      "; Configuraci\xF3n de Horval\r\n[General]\r\nRuta=C:\\HTEMP\r\n[Transformadores]\r\n"
      "Transformado=0\r\n";
  // The new value is one byte longer: every limit from nothing to the old
  // size stops the write before its end.
  for (const rlim_t limit :
       {rlim_t{0}, rlim_t{1}, rlim_t{before.size() / 2}, rlim_t{before.size()}}) {
    SCOPED_TRACE(limit);
    writeFile(file, before);
    EXPECT_TRUE(writeWithLimit(file, limit));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"Horvalen.ini"});
  }
  // With room for the whole file, the child exits 1 because no error came, so the result is false.
  EXPECT_FALSE(writeWithLimit(file, before.size() + 1));  // room enough: written
  // "Transformado=0\r\n" is 16 bytes long, so the new line must start where the old last line
  // started.
  EXPECT_EQ(readFile(file).find("Transformado=-1\r\n"), before.size() - 16);
#endif
}

TEST(ProfileFile, AnImmutableFileIsReportedAndKept) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no immutable files (the read-only case is tested above)";
#else
  ScratchDir dir;
  const auto file = dir / "Horvalen.ini";
  const std::string before = "[Transformadores]\r\nTransformado=0\r\n";
  writeFile(file, before);
  const int fd = open(file.c_str(), O_RDONLY);
  int flags = 0;
  // The comma expression adds FS_IMMUTABLE_FL to the flags just read and then applies them. Either
  // ioctl fails without file-system support or the needed privilege, and the test is then skipped.
  const bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    if (fd >= 0) close(fd);
    GTEST_SKIP() << "this file system or process cannot make a file immutable";
  }
  try {
    writeInteger(file, "Transformadores", "Transformado", 1);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), "Unable to write to " + file.string());
  }
  // The flag is cleared before the file is checked, since an immutable file could not be removed
  // when the scratch folder is cleaned up.
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"Horvalen.ini"});
#endif
}

TEST(ProfileFile, ALinkedFileIsWrittenThroughTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows; Wine's own links are the "
                  "build machine's and are tested there";
#endif
  // GTEST_SKIP returns on Windows, so this runs only elsewhere. The write must go through the
  // link: the link stays a symlink and its target receives the new value.
  ScratchDir dir;
  std::filesystem::create_directory(dir / "wine");
  writeFile(dir / "wine" / "Horvalen.ini", "[Transformadores]\r\nTransformado=0\r\n");
  std::filesystem::create_symlink(dir / "wine" / "Horvalen.ini", dir / "Horvalen.ini");
  writeInteger(dir / "Horvalen.ini", "Transformadores", "Transformado", 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Horvalen.ini"));
  EXPECT_EQ(readFile(dir / "wine" / "Horvalen.ini"), "[Transformadores]\r\nTransformado=1\r\n");
}

}  // namespace
}  // namespace thp::flow::profile
