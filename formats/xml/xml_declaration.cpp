/*
 * Reads the XML declaration from a document's first bytes, without a full parse. declarationText
 * tells the encoding from a byte order mark or from the UTF-16 form of "<?". It turns the head
 * into ASCII text that stops at "?>". readDeclaration then requires "<?xml" and a blank and picks
 * out the version, encoding and standalone pairs. Anything it cannot read ends the scan, keeping
 * what was already found.
 */
#include "formats/xml/xml_declaration.hpp"

#include <cstddef>
#include <initializer_list>

namespace thp::xml {
namespace {

// The declaration's characters as ASCII, from UTF-8 (with or without BOM) or
// UTF-16 of either byte order. Stops at the first character beyond ASCII:
// the declaration has none.
std::string declarationText(std::string_view head) {
  std::size_t start = 0;
  int width = 1;
  bool bigEndian = false;
  auto startsWith = [&](std::initializer_list<unsigned char> prefix) {
    if (head.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const unsigned char c : prefix)
      if (static_cast<unsigned char>(head[i++]) != c) return false;
    return true;
  };
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    start = 3;
  } else if (startsWith({0xFF, 0xFE})) {
    start = 2, width = 2;
  } else if (startsWith({0xFE, 0xFF})) {
    start = 2, width = 2, bigEndian = true;
  } else if (startsWith({'<', 0, '?', 0})) {
    width = 2;
  } else if (startsWith({0, '<', 0, '?'})) {
    width = 2, bigEndian = true;
  }
  std::string text;
  // At most 512 characters are gathered, so a head without "?>" still costs bounded work.
  for (std::size_t i = start;
       i + static_cast<std::size_t>(width) <= head.size() && text.size() < 512;
       i += static_cast<std::size_t>(width)) {
    const auto c = static_cast<unsigned char>(head[bigEndian ? i + 1 : i]);
    // The other byte of each UTF-16 unit must be zero; any other value means a character beyond
    // ASCII.
    if (width == 2 && head[bigEndian ? i : i + 1] != 0) break;
    if (c == 0 || c >= 0x80) break;
    text.push_back(static_cast<char>(c));
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "?>") == 0) break;
  }
  return text;
}

}  // namespace

Declaration readDeclaration(std::string_view head) {
  Declaration declaration;
  const std::string text = declarationText(head);
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // "<?xml" must be followed by a blank, so "<?xml-stylesheet" is not taken for a declaration.
  if (text.size() < 6 || text.compare(0, 5, "<?xml") != 0 || !isBlank(text[5])) return declaration;
  declaration.present = true;
  std::size_t i = 5;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && !isBlank(text[i]) && text[i] != '=' && text[i] != '?') ++i;
    const std::string name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && isBlank(text[i])) ++i;
    // A malformed pair ends the scan; the closing "?>" also ends it, because it yields an empty
    // name.
    if (name.empty() || i >= text.size() || text[i] != '=') break;
    ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
    const char quote = text[i++];
    const std::size_t end = text.find(quote, i);
    if (end == std::string::npos) break;
    const std::string value = text.substr(i, end - i);
    i = end + 1;
    if (name == "version") {
      declaration.version = value;
    } else if (name == "encoding") {
      declaration.encoding = value;
    } else if (name == "standalone") {
      // Any standalone value other than yes or no gives -1, as if the pair were absent.
      declaration.standalone = value == "yes" ? 1 : value == "no" ? 0 : -1;
    }
  }
  return declaration;
}

}  // namespace thp::xml
