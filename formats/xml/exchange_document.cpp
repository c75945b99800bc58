#include "formats/xml/exchange_document.hpp"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/xml/error_texts.hpp"
#include "formats/xml/exchange_document_builder.hpp"
#include "formats/xml/hostile_input_limits.hpp"
#include "formats/xml/input_file.hpp"
#include "formats/xml/libxml_wiring.hpp"
#include "formats/xml/xml_declaration.hpp"
#include "storage/platform.hpp"

namespace thp::xml {
namespace {

const xmlChar* xmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* plainText(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The value of an attribute without prefix, empty when absent.
std::string_view attributeValue(const xmlChar** attributes, std::size_t count,
                                const xmlChar* name) {
  for (std::size_t i = 0; i < count; ++i) {
    const xmlChar** attribute = attributes + 5 * i;  // name, prefix, URI, value, end
    if (attribute[0] == name && attribute[1] == nullptr) {
      return {plainText(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3])};
    }
  }
  return {};
}

}  // namespace

ExchangeDocument ExchangeDocumentBuilder::read() {
  initialiseLibxml();
  InputFile input(file_);
  const Declaration declaration = readDeclaration(input.head());
  document_.displayName_ = platform::displayPath(file_);
  document_.hadDeclaration_ = declaration.present;
  document_.declaredEncoding_ = declaration.encoding;
  document_.version_ = declaration.version;
  document_.standalone_ = declaration.standalone;
  budget_ = limits::expansionBudget(input.size());

  xmlSAXHandler handler = saxHandlers();
  ctxt_ = xmlCreateIOParserCtxt(&handler, nullptr, &InputFile::read, nullptr, &input,
                                XML_CHAR_ENCODING_NONE);
  if (ctxt_ == nullptr) throw Error(error_text::cannotRead(file_, "sin memoria"));
  struct ContextDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const {
      if (ctxt->myDoc != nullptr) xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
      xmlFreeParserCtxt(ctxt);
    }
  };
  const std::unique_ptr<xmlParserCtxt, ContextDeleter> owner(ctxt_);
  ctxt_->_private = this;
  // No XML_PARSE_HUGE: its size and depth limits are part of the defence.
  xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOENT);
  preparePaths();

  bool badBytes = false;
  {
    const ParsingScope scope(&badBytes);
    xmlParseDocument(ctxt_);
  }

  if (input.error()) throw Error(*input.error());
  if (badBytes) {  // the parser's own error then only tells where the text stopped
    firstError_.reset();
    setError(0, error_text::badBytes(declaration.encoding));
  }
  if (!firstError_ && !ctxt_->wellFormed) setError(0, error_text::malformed());
  if (firstError_) throw Error(*firstError_);
  if (doctype_ != kNoNode) document_.outside_[doctype_].internalSubset = internalSubsetText();
  return std::move(document_);
}

void ExchangeDocumentBuilder::setError(int line, const std::string& reason) {
  if (firstError_) return;
  firstError_ = error_text::invalidDocument(file_, line, reason);
}

void ExchangeDocumentBuilder::refuse(xmlParserCtxtPtr ctxt, const std::string& reason) {
  setError(xmlSAX2GetLineNumber(ctxt), reason);
  ctxt->wellFormed = 0;
  xmlStopParser(ctxt);
}

bool ExchangeDocumentBuilder::stopped(xmlParserCtxtPtr ctxt) {
  if (!firstError_) return false;
  if (ctxt->instate != XML_PARSER_EOF) xmlStopParser(ctxt);
  return true;
}

xmlEntityPtr ExchangeDocumentBuilder::entity(xmlParserCtxtPtr ctxt, const xmlChar* name,
                                             bool parameter) {
  if (stopped(ctxt)) return nullptr;
  xmlEntityPtr found =
      parameter ? xmlGetParameterEntity(ctxt->myDoc, name) : xmlGetDocEntity(ctxt->myDoc, name);
  if (found == nullptr) return nullptr;
  if (found->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
      found->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
    refuse(ctxt, error_text::externalEntity(plainText(name)));
    return nullptr;
  }
  if (found->etype == XML_INTERNAL_GENERAL_ENTITY && found->content != nullptr &&
      !limits::AttributeCount().feed(plainText(found->content),
                                     static_cast<std::size_t>(std::max(found->length, 0)))) {
    refuse(ctxt, error_text::entityWithTooManyAttributes(plainText(name)));
    return nullptr;
  }
  expanded_ += static_cast<std::uint64_t>(std::max(found->length, 0));
  if (expanded_ > budget_) {
    refuse(ctxt, error_text::disproportionateExpansion(plainText(name)));
    return nullptr;
  }
  return found;
}

bool ExchangeDocumentBuilder::defaultFor(xmlParserCtxtPtr ctxt, const xmlChar* element) {
  if (stopped(ctxt)) return false;
  const char* name = element == nullptr ? "" : plainText(element);
  if (++defaulted_[name] <= limits::kMaxDefaultedAttributes) return true;
  refuse(ctxt, error_text::tooManyDefaults(name));
  return false;
}

void ExchangeDocumentBuilder::preparePaths() {
  paths_.assign(1, PathNode{});
  document_.sections_.assign(queries_.size(), Section{});
  queryAttributes_.resize(queries_.size());
  for (std::size_t q = 0; q < queries_.size(); ++q) {
    std::size_t node = 0;
    for (const std::string& name : queries_[q].path) {
      const xmlChar* interned = intern(name);
      std::size_t next = kNoNode;
      for (const std::size_t child : paths_[node].children)
        if (paths_[child].name == interned) next = child;
      if (next == kNoNode) {
        next = paths_.size();
        paths_.push_back(PathNode{interned, {}, {}});
        paths_[node].children.push_back(next);
      }
      node = next;
    }
    if (node != 0) paths_[node].queries.push_back(q);
    for (const std::string& attribute : queries_[q].attributes)
      queryAttributes_[q].push_back(intern(attribute));
    Section& section = document_.sections_[q];
    section.attributes_ = queries_[q].attributes.size();
  }
  for (const std::string& attribute : rootAttributeNames_)
    rootAttributes_.push_back(intern(attribute));
  document_.rootAttributes_.assign(rootAttributeNames_.size(), std::string());
  centro_ = intern("centro");
}

// Names are compared by pointer: libxml2 interns every element and
// attribute name in the context's dictionary, which entity sub-parsers share.
const xmlChar* ExchangeDocumentBuilder::intern(const std::string& name) {
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  return xmlDictLookup(ctxt_->dict, xmlText(name.c_str()), static_cast<int>(name.size()));
}

void ExchangeDocumentBuilder::startElement(xmlParserCtxtPtr ctxt, const xmlChar* name,
                                           const xmlChar* prefix, const xmlChar* uri,
                                           std::size_t attributeCount, const xmlChar** attributes) {
  if (stopped(ctxt)) return;
  const bool plain = prefix == nullptr && uri == nullptr;
  if (open_.empty()) root(name, prefix, plain, attributeCount, attributes);
  std::size_t node = kNoNode;
  const std::size_t parent = open_.empty() ? 0 : open_.back();
  if (plain && parent != kNoNode) {
    for (const std::size_t child : paths_[parent].children)
      if (paths_[child].name == name) node = child;
  }
  open_.push_back(node);
  if (node == kNoNode) return;
  for (const std::size_t q : paths_[node].queries) {
    Section& section = document_.sections_[q];
    for (const xmlChar* attribute : queryAttributes_[q]) {
      const std::string_view value = attributeValue(attributes, attributeCount, attribute);
      collected_ += value.size();
      section.data_.append(value);
      if (section.data_.size() > std::numeric_limits<std::uint32_t>::max()) {
        refuse(ctxt, error_text::valuesBeyondTheirStore());
        return;
      }
      section.offsets_.push_back(static_cast<std::uint32_t>(section.data_.size()));
    }
    // The outer parser's line: an element from an entity's text lies where
    // the entity is referenced.
    section.lines_.push_back(static_cast<std::uint32_t>(std::max(xmlSAX2GetLineNumber(ctxt_), 0)));
    ++section.items_;
  }
  // Attribute defaults from the doctype are copied to every element, so what
  // is kept can outgrow the file without any entity being referenced.
  if (collected_ > budget_) refuse(ctxt, error_text::disproportionateValues());
}

void ExchangeDocumentBuilder::root(const xmlChar* name, const xmlChar* prefix, bool plain,
                                   std::size_t attributeCount, const xmlChar** attributes) {
  document_.rootName_ = prefix != nullptr ? std::string(plainText(prefix)) + ":" + plainText(name)
                                          : std::string(plainText(name));
  document_.rootIsCentro_ = plain && name == centro_;
  if (!document_.rootIsCentro_) return;
  for (std::size_t i = 0; i < rootAttributes_.size(); ++i)
    document_.rootAttributes_[i] = attributeValue(attributes, attributeCount, rootAttributes_[i]);
}

void ExchangeDocumentBuilder::endElement() {
  if (open_.empty()) return;
  open_.pop_back();
  if (open_.empty()) rootDone_ = true;
}

void ExchangeDocumentBuilder::outside(OutsideNode::Kind kind, const xmlChar* name,
                                      const xmlChar* value) {
  if (!open_.empty() || firstError_) return;
  OutsideNode node;
  node.kind = kind;
  node.afterRoot = rootDone_;
  if (name != nullptr) node.name = plainText(name);
  if (value != nullptr) node.value = plainText(value);
  document_.outside_.push_back(std::move(node));
}

void ExchangeDocumentBuilder::doctype(const xmlChar* name, const xmlChar* publicId,
                                      const xmlChar* systemId) {
  OutsideNode node;
  node.kind = OutsideNode::Kind::DocumentType;
  if (name != nullptr) node.name = plainText(name);
  if (publicId != nullptr) node.publicId = plainText(publicId);
  if (systemId != nullptr) node.systemId = plainText(systemId);
  doctype_ = document_.outside_.size();
  document_.outside_.push_back(std::move(node));
}

// The internal subset as libxml2 kept it: its declarations, comments and
// processing instructions, one per line, parameter entities expanded.
std::string ExchangeDocumentBuilder::internalSubsetText() const {
  if (ctxt_->myDoc == nullptr || ctxt_->myDoc->intSubset == nullptr) return {};
  const xmlDtdPtr dtd = ctxt_->myDoc->intSubset;
  const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(),
                                                                    &xmlBufferFree);
  if (!buffer) return {};
  std::string text;
  auto take = [&] {
    std::string piece(plainText(xmlBufferContent(buffer.get())),
                      static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    xmlBufferEmpty(buffer.get());
    while (!piece.empty() && piece.back() == '\n') piece.pop_back();
    if (piece.empty()) return;
    if (!text.empty()) text += '\n';
    text += piece;
  };
  if (dtd->notations != nullptr) {
    xmlDumpNotationTable(buffer.get(), static_cast<xmlNotationTablePtr>(dtd->notations));
    take();
  }
  for (xmlNodePtr child = dtd->children; child != nullptr; child = child->next) {
    xmlNodeDump(buffer.get(), ctxt_->myDoc, child, 0, 0);
    take();
  }
  return text;
}

ExchangeDocument ExchangeDocument::read(const std::filesystem::path& file,
                                        const std::vector<SectionQuery>& sections,
                                        const std::vector<std::string>& rootAttributes) {
  return ExchangeDocumentBuilder(file, sections, rootAttributes).read();
}

}  // namespace thp::xml
