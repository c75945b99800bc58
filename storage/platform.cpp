// The calls of platform.hpp that need no platform code.
#include "storage/platform.hpp"

#include <system_error>

namespace thp::platform {

bool fileExists(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace thp::platform
