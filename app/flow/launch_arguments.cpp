#include "app/flow/launch_arguments.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "formats/numbers.hpp"

namespace thp::flow {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<Embedding> readLaunchArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::nullopt;

  // The handle is read as "$" and the argument, "$" marking hexadecimal. The
  // integer reader alone would also take a sign or blanks in front of the
  // digits, which a window handle never has.
  const std::string handle = "$" + arguments[1];
  if (!std::all_of(arguments[1].begin(), arguments[1].end(), isHexDigit))
    throw Error("'" + handle + "' no es un valor entero válido");

  Embedding embedding;
  embedding.window = static_cast<std::uint32_t>(numbers::toInt(handle));
  // Only ASCII letters fold: a word of other letters that look alike is
  // another word.
  const std::string word = text::lowerAscii(arguments[0]);
  if (word == "importar")
    embedding.panels = Panels::Import;
  else if (word == "exportar")
    embedding.panels = Panels::Export;
  return embedding;
}

}  // namespace thp::flow
