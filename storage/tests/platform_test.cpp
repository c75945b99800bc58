// The platform calls whose results must not depend on the build or the
// machine: the directory lock's name, paths as Windows writes them, the
// system's error texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "storage/platform.hpp"
#include "tests/support/process.hpp"

namespace thp::platform {
namespace {

namespace fs = std::filesystem;

TEST(PlatformTest, TheDirectoryLockIsNamedAlikeByEveryBuild) {
  // FNV-1a's published values.
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);
#ifdef _WIN32
  // Another build, another compiler: the same name for the same directory.
  const std::wstring name = directoryLockName(L"C:\\HTEMP");
  EXPECT_EQ(name, L"Local\\TransHorvalPladuna-52c12fa7141501ba");
  for (const wchar_t* same : {L"c:/htemp/", L"\\\\?\\C:\\HTEMP", L"C:\\HTEMP\\", L"c:\\HTemp\\.",
                              L"C:\\Otra\\..\\htemp", L"\\\\?\\c:\\htemp\\"})
    EXPECT_EQ(directoryLockName(same), name) << fs::path(same).string();
  EXPECT_NE(directoryLockName(L"C:\\HTEMP2"), name);
  EXPECT_NE(directoryLockName(L"D:\\HTEMP"), name);
  EXPECT_EQ(directoryLockName(L"\\\\?\\UNC\\servidor\\horarios\\HTEMP"),
            directoryLockName(L"\\\\SERVIDOR\\Horarios\\htemp\\"));
#endif
}

TEST(PlatformTest, PathsAsWindowsWritesThemAreUsable) {
#ifndef _WIN32
  EXPECT_EQ(usablePath("/srv/htemp"), fs::path("/srv/htemp"));
#else
  EXPECT_EQ(usablePath(L"\\\\?\\C:\\WT").native(), L"C:\\WT");
  EXPECT_EQ(usablePath(L"\\\\?\\UNC\\servidor\\datos\\centro.xml").native(),
            L"\\\\servidor\\datos\\centro.xml");
  for (const wchar_t* kept : {L"C:\\HTEMP", L"\\\\servidor\\datos", L"\\\\?\\Volume{1}\\HTEMP"})
    EXPECT_EQ(usablePath(kept).native(), kept);
  // Past MAX_PATH only the prefix takes Windows there: it stays.
  const std::wstring longPath = L"\\\\?\\C:\\" + std::wstring(300, L'a');
  EXPECT_EQ(usablePath(longPath).native(), longPath);
  EXPECT_EQ(pathFromUtf8("\\\\?\\C:\\A\xc3\xb1o").native(), L"C:\\A\u00f1o");
#endif
}

TEST(PlatformTest, SystemErrorsAreInSpanishWhateverTheLocale) {
  testsupport::setEnvironment("LANGUAGE", "en");
  EXPECT_EQ(errorText(EROFS), "Sistema de ficheros de sólo lectura");
  EXPECT_EQ(errorText(ENOSPC), "No queda espacio en el dispositivo");
  EXPECT_EQ(errorText(EACCES), "Permiso denegado");
  testsupport::setEnvironment("LANGUAGE", nullptr);
#ifndef _WIN32
  // Any other, in glibc's own Spanish where the machine has it.
  if (testsupport::spanishLocaleAvailable()) {
    EXPECT_EQ(errorText(ELOOP), "Demasiados niveles de enlaces simbólicos");
  }
#endif
}

}  // namespace
}  // namespace thp::platform
