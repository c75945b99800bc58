/*
 * Tests how the working directory is found from the environment, that a missing one is refused and
 * never created, and how tables are looked up without regard to letter case. `ScopedEnv` restores
 * each variable when its scope closes, so nested scopes let one test step through the order of
 * precedence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "base/error.hpp"
#include "storage/working_directory.hpp"
#include "tests/support/process.hpp"

namespace thp {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves the earlier value, or the fact that there was none, so the destructor can restore it
  // exactly. `name_` keeps the caller's pointer, so the string has to outlive the object; every
  // call here passes a literal.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    testsupport::setEnvironment(name, value);
  }
  ~ScopedEnv() { testsupport::setEnvironment(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The override wins even when WINEPREFIX is also set.
TEST(WorkingDirectoryTest, OverrideThenWinePrefixThenHome) {
  {
    ScopedEnv htemp("TRANSHORVAL_HTEMP", "/srv/htemp");
    ScopedEnv wine("WINEPREFIX", "/opt/wine");
    EXPECT_EQ(defaultWorkingDirectory(), fs::path("/srv/htemp"));
  }
  // From here to the end of the test the override is unset, so the platform defaults apply.
  ScopedEnv htemp("TRANSHORVAL_HTEMP", nullptr);
#ifdef _WIN32
  // On Windows WINEPREFIX is ignored and the fixed C:\HTEMP comes back.
  ScopedEnv wine("WINEPREFIX", "/opt/wine");  // only Wine's own business on Windows
  EXPECT_EQ(defaultWorkingDirectory(), fs::path("C:\\HTEMP"));
  {
    ScopedEnv accented("TRANSHORVAL_HTEMP", "C:\\Año\\Horarios");
    // The override's UTF-8 bytes must become the same wide path, including the ñ.
    EXPECT_EQ(defaultWorkingDirectory(), fs::path(L"C:\\A\u00f1o\\Horarios"));
  }
#else
  {
    ScopedEnv wine("WINEPREFIX", "/opt/wine");
    EXPECT_EQ(defaultWorkingDirectory(), fs::path("/opt/wine/drive_c/HTEMP"));
  }
  // With WINEPREFIX unset, the path falls back to HOME/.wine.
  ScopedEnv wine("WINEPREFIX", nullptr);
  ScopedEnv home("HOME", "/home/secretaria");
  EXPECT_EQ(defaultWorkingDirectory(), fs::path("/home/secretaria/.wine/drive_c/HTEMP"));
#endif
}

TEST(WorkingDirectoryTest, MissingDirectoryIsAnErrorAndIsNotCreated) {
  const fs::path missing = fs::temp_directory_path() / "thp-no-such-htemp";
  // Must throw and also leave nothing behind; an existing directory is returned as given.
  EXPECT_THROW(requireWorkingDirectory(missing), Error);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(requireWorkingDirectory(fs::temp_directory_path()), fs::temp_directory_path());
}

TEST(WorkingDirectoryTest, FindsTablesWhateverTheirLetterCase) {
  const fs::path dir =
      fs::temp_directory_path() / ("thp-case-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir / "proft.dbf");  // a directory of that name is no table
  std::ofstream(dir / "soluc.dbf") << "x";
  std::ofstream(dir / "GRUPOST.DBF") << "x";
#ifdef _WIN32
  // The file system itself ignores letter case: any spelling names the file.
  const auto found = findIgnoringCase(dir, "SOLUC.DBF");
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, dir / "soluc.dbf"));
#else
  // With no file of that exact spelling, the lookup falls back to scanning the directory and finds
  // the lower-case file.
  EXPECT_EQ(findIgnoringCase(dir, "SOLUC.DBF"), dir / "soluc.dbf");
#endif
  EXPECT_EQ(findIgnoringCase(dir, "GRUPOST.DBF"), dir / "GRUPOST.DBF");
  // The only entry by that name is a directory, so there is no result.
  EXPECT_EQ(findIgnoringCase(dir, "PROFT.DBF"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(dir, "AULAT.DBF"), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace thp
