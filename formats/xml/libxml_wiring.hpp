#pragma once

// How libxml2 is wired to read an untrusted exchange document: the SAX2
// handlers that feed an ExchangeDocumentBuilder, and libxml2's process-wide
// state (the external entity loader, the global error channel) while a
// document is parsed.

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace thp::xml {

// Initialises libxml2 once per process and installs an external entity
// loader that loads nothing while an exchange document is parsed on the
// calling thread; other uses of libxml2 in the program keep the loader they
// had.
void initialiseLibxml();

// For its lifetime an exchange document is being parsed on this thread: the
// entity loader refuses, and libxml2's global error channel, on which it
// reports bytes that the document's encoding cannot convert (printing English
// text on standard error otherwise), only notes in *badBytes that such bytes
// were met.
class ParsingScope {
 public:
  explicit ParsingScope(bool* badBytes);
  ~ParsingScope();
  ParsingScope(const ParsingScope&) = delete;
  ParsingScope& operator=(const ParsingScope&) = delete;

 private:
  xmlStructuredErrorFunc savedHandler_;
  void* savedContext_;
};

// The SAX2 handlers of an exchange document. The builder is reached through
// the parser context's _private. Text and SAX1 events are never asked for,
// external entities are refused and the external DTD is never loaded.
xmlSAXHandler saxHandlers();

}  // namespace thp::xml
