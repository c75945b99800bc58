#include "formats/xml/libxml_wiring.hpp"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/valid.h>

#include <cstddef>
#include <mutex>

#include "formats/xml/error_texts.hpp"
#include "formats/xml/exchange_document_builder.hpp"
#include "formats/xml/windows1252_encoding.hpp"

namespace thp::xml {
namespace {

using Builder = ExchangeDocumentBuilder;

// The document is untrusted, so nothing outside it is ever loaded while one
// is parsed on this thread: the loader backs up the SAX handlers below, which
// already refuse external entities and never ask for the external DTD.
thread_local bool parsingExchangeDocument = false;
xmlExternalEntityLoader previousLoader = nullptr;

xmlParserInputPtr refuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (parsingExchangeDocument || previousLoader == nullptr) return nullptr;
  return previousLoader(url, id, ctxt);
}

}  // namespace

void initialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    registerWindows1252();
    previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refuseExternalEntity);
  });
}

ParsingScope::ParsingScope(bool* badBytes)
    : savedHandler_(xmlStructuredError), savedContext_(xmlStructuredErrorContext) {
  parsingExchangeDocument = true;
  xmlSetStructuredErrorFunc(badBytes, [](void* context, xmlErrorPtr error) {
    if (error != nullptr && error->domain == XML_FROM_I18N) *static_cast<bool*>(context) = true;
  });
}

ParsingScope::~ParsingScope() {
  xmlSetStructuredErrorFunc(savedContext_, savedHandler_);
  parsingExchangeDocument = false;
}

xmlSAXHandler saxHandlers() {
  xmlSAXHandler handler{};
  xmlSAXVersion(&handler, 2);
  // Text and SAX1 events are never needed, and errors arrive through serror.
  handler.characters = nullptr;
  handler.ignorableWhitespace = nullptr;
  handler.cdataBlock = nullptr;
  handler.reference = nullptr;
  handler.setDocumentLocator = nullptr;
  handler.startElement = nullptr;
  handler.endElement = nullptr;
  handler.warning = nullptr;
  handler.error = nullptr;
  handler.fatalError = nullptr;
  handler.externalSubset = nullptr;  // the external DTD is never loaded
  handler.resolveEntity = [](void*, const xmlChar*, const xmlChar*) -> xmlParserInputPtr {
    return nullptr;
  };
  handler.getEntity = [](void* ctx, const xmlChar* name) {
    return Builder::of(ctx).entity(static_cast<xmlParserCtxtPtr>(ctx), name, false);
  };
  handler.getParameterEntity = [](void* ctx, const xmlChar* name) {
    return Builder::of(ctx).entity(static_cast<xmlParserCtxtPtr>(ctx), name, true);
  };
  handler.attributeDecl = [](void* ctx, const xmlChar* element, const xmlChar* name, int type,
                             int def, const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    if (defaultValue != nullptr &&
        !Builder::of(ctx).defaultFor(static_cast<xmlParserCtxtPtr>(ctx), element)) {
      xmlFreeEnumeration(tree);
      return;
    }
    xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, tree);
  };
  handler.internalSubset = [](void* ctx, const xmlChar* name, const xmlChar* publicId,
                              const xmlChar* systemId) {
    xmlSAX2InternalSubset(ctx, name, publicId, systemId);
    Builder::of(ctx).doctype(name, publicId, systemId);
  };
  handler.comment = [](void* ctx, const xmlChar* value) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->inSubset != 0) {
      xmlSAX2Comment(ctx, value);  // kept with the doctype's declarations
    } else {
      Builder::of(ctx).outside(OutsideNode::Kind::Comment, nullptr, value);
    }
  };
  handler.processingInstruction = [](void* ctx, const xmlChar* target, const xmlChar* data) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->inSubset != 0) {
      xmlSAX2ProcessingInstruction(ctx, target, data);
    } else {
      Builder::of(ctx).outside(OutsideNode::Kind::ProcessingInstruction, target, data);
    }
  };
  handler.startElementNs = [](void* ctx, const xmlChar* localName, const xmlChar* prefix,
                              const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                              const xmlChar** attributes) {
    Builder::of(ctx).startElement(static_cast<xmlParserCtxtPtr>(ctx), localName, prefix, uri,
                                  static_cast<std::size_t>(attributeCount), attributes);
  };
  handler.endElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Builder::of(ctx).endElement();
  };
  handler.serror = [](void* ctx, xmlErrorPtr error) {
    // Warnings (an unsupported version number, a relative namespace URI) do
    // not stop the document from being read.
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    if (ctx == nullptr || static_cast<xmlParserCtxtPtr>(ctx)->_private == nullptr) return;
    Builder::of(ctx).setError(error->line, error_text::parserReason(error->code, error->message));
  };
  return handler;
}

}  // namespace thp::xml
