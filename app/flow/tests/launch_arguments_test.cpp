// The command line a calling program passes: which mode, which window, which
// panels.
#include "app/flow/launch_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"

namespace thp::flow {
namespace {

TEST(LaunchArguments, OnlyExactlyTwoArgumentsEmbed) {
  EXPECT_FALSE(readLaunchArguments({}));
  EXPECT_FALSE(readLaunchArguments({"exportar"}));
  EXPECT_FALSE(readLaunchArguments({"exportar", "1A2B", "x"}));
  // With any other count nothing is read, not even a malformed handle.
  EXPECT_FALSE(readLaunchArguments({"exportar", "0x1A2B", "x"}));
  EXPECT_TRUE(readLaunchArguments({"exportar", "1A2B"}));
}

TEST(LaunchArguments, HandleIsBareHexadecimal) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"1A2B", 0x1A2Bu}, {"1a2b", 0x1A2Bu}, {"0", 0u}, {"00000001", 1u}, {"FFFFFFFF", 0xFFFFFFFFu}};
  for (const auto& [argument, window] : cases) {
    const auto embedding = readLaunchArguments({"exportar", argument});
    ASSERT_TRUE(embedding) << argument;
    EXPECT_EQ(embedding->window, window) << argument;
  }
}

TEST(LaunchArguments, AnythingButOneToEightHexDigitsIsRefused) {
  for (const char* argument :
       {"0x1A2B", "", " 1A2B", "1A2B ", "+1A2B", "-1A2B", "$1A2B", "123456789", "1G", "1,5"}) {
    try {
      readLaunchArguments({"exportar", argument});
      ADD_FAILURE() << "accepted '" << argument << "'";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), "'$" + std::string(argument) + "' no es un valor entero válido");
    }
  }
  try {
    readLaunchArguments({"exportar", std::string("1Ａ")});  // a full-width letter
    ADD_FAILURE() << "accepted a full-width letter";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "'$1Ａ' no es un valor entero válido");
  }
}

TEST(LaunchArguments, HandlesOutOfRangeOrOfOddCharactersAreRefused) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("100000000"), "'$100000000' no es un valor entero válido"},  // 2^32
      {std::string("FFFFFFFFF"), "'$FFFFFFFFF' no es un valor entero válido"},
      {std::string("000000001"), "'$000000001' no es un valor entero válido"},  // nine digits
      {std::string("4294967296"), "'$4294967296' no es un valor entero válido"},
      {std::string("１２"), "'$１２' no es un valor entero válido"},  // full-width digits
      {std::string("١٢"), "'$١٢' no es un valor entero válido"},      // Arabic-Indic digits
      {std::string("1²"), "'$1²' no es un valor entero válido"},
      {std::string("1A2B\t"), "'$1A2B\t' no es un valor entero válido"},
      {std::string("\u00A01A2B"), "'$\u00A01A2B' no es un valor entero válido"},
      // A NUL would have ended the message before its reason.
      {std::string("1A\0", 3), "'$1A?' no es un valor entero válido"},
      {std::string(100000, 'F'), nullptr},
  };
  for (const auto& [argument, message] : cases) {
    try {
      readLaunchArguments({"exportar", argument});
      ADD_FAILURE() << "accepted '" << argument << "'";
    } catch (const Error& error) {
      if (message != nullptr)
        EXPECT_STREQ(error.what(), message);
      else
        EXPECT_EQ(error.what(), "'$" + argument + "' no es un valor entero válido");
    }
  }
}

TEST(LaunchArguments, DirectionWordIsLowerCasedAndComparedInFull) {
  const std::pair<const char*, Panels> cases[] = {
      {"exportar", Panels::Export}, {"EXPORTAR", Panels::Export}, {"Importar", Panels::Import},
      {"importar", Panels::Import}, {"otra", Panels::Both},       {"exportar ", Panels::Both},
      {"export", Panels::Both},     {"importarx", Panels::Both},  {"", Panels::Both}};
  for (const auto& [word, panels] : cases) {
    const auto embedding = readLaunchArguments({word, "1A2B"});
    ASSERT_TRUE(embedding) << word;
    EXPECT_EQ(embedding->panels, panels) << '"' << word << '"';
  }
}

// Only the ASCII letters are lower-cased: a word that only looks like a
// direction, or that Unicode case rules would turn into one, keeps both panels.
TEST(LaunchArguments, DirectionWordsOfOddCharactersKeepBothPanels) {
  const std::string words[] = {
      std::string("İMPORTAR"),          // dotted capital I
      std::string("ımportar"),          // dotless small i
      std::string("ＥＸＰＯＲＴＡＲ"),  // full-width letters
      std::string("ехрortar"),          // Cyrillic look-alikes
      std::string("e\u0301xportar"),    // a combining accent
      std::string("exportar\u00A0"),    // a no-break space
      std::string("exportar\0", 9),     // a NUL after the word
      std::string("importar\n"),
      std::string("\u200Bimportar"),  // a zero-width space
      std::string(100000, 'x'),
  };
  for (const std::string& word : words) {
    const auto embedding = readLaunchArguments({word, "1A2B"});
    ASSERT_TRUE(embedding) << word;
    EXPECT_EQ(embedding->panels, Panels::Both) << word;
    EXPECT_EQ(embedding->window, 0x1A2Bu);
  }
}

}  // namespace
}  // namespace thp::flow
