#pragma once

// Fills an ExchangeDocument from libxml2's SAX2 events: the sections asked
// for, the root's attributes and what lies outside the root, within the
// limits of hostile_input_limits.hpp.

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/xml/exchange_document.hpp"

namespace thp::xml {

// The parser context's userData stays the context itself, as libxml2's own DTD
// handlers expect; the builder is reached through ctxt->_private, which
// libxml2 also hands on to the contexts that parse entity replacement text.
// The SAX2 handlers of libxml_wiring.cpp call the event methods below.
class ExchangeDocumentBuilder {
 public:
  ExchangeDocumentBuilder(const std::filesystem::path& file,
                          const std::vector<SectionQuery>& queries,
                          const std::vector<std::string>& rootAttributes)
      : file_(file), queries_(queries), rootAttributeNames_(rootAttributes) {}

  // Parses the file; throws thp::Error naming it when it cannot be read, is
  // not well-formed or is refused.
  ExchangeDocument read();

  // The builder of a parser context.
  static ExchangeDocumentBuilder& of(void* ctx) {
    return *static_cast<ExchangeDocumentBuilder*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  }

  // SAX2 events.
  void setError(int line, const std::string& reason);
  xmlEntityPtr entity(xmlParserCtxtPtr ctxt, const xmlChar* name, bool parameter);
  // Notes a default value the doctype declares for an attribute of element;
  // false, having stopped the parser, when the element gets too many.
  bool defaultFor(xmlParserCtxtPtr ctxt, const xmlChar* element);
  void startElement(xmlParserCtxtPtr ctxt, const xmlChar* name, const xmlChar* prefix,
                    const xmlChar* uri, std::size_t attributeCount, const xmlChar** attributes);
  void endElement();
  void outside(OutsideNode::Kind kind, const xmlChar* name, const xmlChar* value);
  void doctype(const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId);

 private:
  // The query paths as a tree of element names, so one look-up per element
  // finds whether it lies on some path and which queries end there.
  struct PathNode {
    const xmlChar* name = nullptr;  // interned in the parser's dictionary
    std::vector<std::size_t> children;
    std::vector<std::size_t> queries;
  };
  static constexpr std::size_t kNoNode = std::numeric_limits<std::size_t>::max();

  // Records an error of this reader's own and stops the parser that met it;
  // the outer parser stops at its next event.
  void refuse(xmlParserCtxtPtr ctxt, const std::string& reason);
  bool stopped(xmlParserCtxtPtr ctxt);
  void preparePaths();
  const xmlChar* intern(const std::string& name);
  void root(const xmlChar* name, const xmlChar* prefix, bool plain, std::size_t attributeCount,
            const xmlChar** attributes);
  std::string internalSubsetText() const;

  const std::filesystem::path& file_;
  const std::vector<SectionQuery>& queries_;
  const std::vector<std::string>& rootAttributeNames_;
  ExchangeDocument document_;
  xmlParserCtxtPtr ctxt_ = nullptr;

  std::vector<PathNode> paths_;
  std::vector<std::vector<const xmlChar*>> queryAttributes_;
  std::vector<const xmlChar*> rootAttributes_;
  const xmlChar* centro_ = nullptr;
  std::vector<std::size_t> open_;  // the path node of each open element, kNoNode off every path
  bool rootDone_ = false;
  std::size_t doctype_ = kNoNode;

  std::uint64_t budget_ = 0;
  std::uint64_t expanded_ = 0;
  std::uint64_t collected_ = 0;
  std::map<std::string, std::size_t> defaulted_;  // doctype defaults by element
  std::optional<std::string> firstError_;
};

}  // namespace thp::xml
