#pragma once

// The XML declaration of a document, read from its first bytes before libxml2
// parses it: libxml2 does not report whether a declaration was present, nor
// the encoding name as written.

#include <string>
#include <string_view>

namespace thp::xml {

// What the XML declaration says.
struct Declaration {
  bool present = false;
  std::string version = "1.0";
  std::string encoding;
  int standalone = -1;
};

// The declaration at the start of `head` (the file's first bytes), in UTF-8
// with or without BOM or in UTF-16 of either byte order; present is false
// when the document has none.
Declaration readDeclaration(std::string_view head);

}  // namespace thp::xml
