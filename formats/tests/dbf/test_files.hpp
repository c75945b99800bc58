#pragma once

// Small helpers shared by the dBase table tests: a scratch directory per test,
// whole-file reads and writes, and bytes spelled out one by one.

#include <gtest/gtest.h>
#include "tests/support/dbf_builder.hpp"
#include "tests/support/scratch_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace thp::dbf::testing {

using testsupport::entriesOf;
using testsupport::getLE;
using testsupport::putLE;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Bytes from a list of values 0-255, for fixtures spelled out byte by byte.
inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
  return out;
}

}  // namespace thp::dbf::testing
