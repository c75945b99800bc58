/*
 * Writes a result document to a staged file, in the encoding the source document declared, keeping
 * the source's declaration, doctype, comments and processing instructions around the root element.
 * Impl's constructor puts the prolog into pending text and holds back the nodes that follow the
 * root. startElement, emptyElement and endElement append indented tags. Once pending text reaches
 * about kBlock, it is passed to libxml2's output buffer, which converts it and calls writeFile.
 * commit closes any open elements, writes the held-back nodes, flushes and closes the buffer and
 * the file, then commits the staged file; after a write fails, every later call throws.
 */
#include "result_document_writer.hpp"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "formats/xml/windows1252_encoding.hpp"
#include "storage/platform.hpp"
#include "storage/staged_file.hpp"

namespace thp::xml {
namespace {

// Output is assembled here and handed to libxml2's output buffer, which
// converts it to the document's encoding, in blocks of about this size.
constexpr std::size_t kBlock = 64 * 1024;

// Compared without regard to letter case, so a UTF-8 name in any spelling skips the converter and
// the text passes through unchanged.
bool isUtf8(std::string_view encoding) {
  return text::equalsIgnoringAsciiCase(encoding, "utf-8") ||
         text::equalsIgnoringAsciiCase(encoding, "utf8");
}

// A literal for the doctype's identifiers, in whichever quote it lacks.
void appendLiteral(std::string& out, const std::string& value) {
  // A value holding a double quote, such as a"b, is written as 'a"b'; every other value gets
  // double quotes.
  const char quote = value.find('"') == std::string::npos ? '"' : '\'';
  out += quote;
  out += value;
  out += quote;
}

// Writes one node that sits before or after the root, followed by a newline; a comment's or
// instruction's value is written as it was kept, unescaped.
void appendOutsideNode(std::string& out, const OutsideNode& node) {
  switch (node.kind) {
    case OutsideNode::Kind::Comment:
      out += "<!--";
      out += node.value;
      out += "-->";
      break;
    case OutsideNode::Kind::ProcessingInstruction:
      out += "<?";
      out += node.name;
      if (!node.value.empty()) {
        out += ' ';
        out += node.value;
      }
      out += "?>";
      break;
    case OutsideNode::Kind::DocumentType:
      out += "<!DOCTYPE ";
      out += node.name;
      // A public identifier always brings a system literal with it, even an empty one, because the
      // PUBLIC form takes both; a system id alone gives the SYSTEM form, and neither gives the
      // bare name.
      if (!node.publicId.empty()) {
        out += " PUBLIC ";
        appendLiteral(out, node.publicId);
        out += ' ';
        appendLiteral(out, node.systemId);
      } else if (!node.systemId.empty()) {
        out += " SYSTEM ";
        appendLiteral(out, node.systemId);
      }
      if (!node.internalSubset.empty()) {
        out += " [\n";
        out += node.internalSubset;
        out += "\n]";
      }
      out += '>';
      break;
  }
  out += '\n';
}

}  // namespace

struct ResultDocumentWriter::Impl {
  Impl(const ExchangeDocument& source, const std::filesystem::path& target)
      : staged(target), targetName(platform::displayPath(target)) {
    const std::string& declared = source.declaredEncoding();
    // Without a declared encoding the output is UTF-8 and the declaration says so, so the written
    // document states the encoding it is really in.
    const std::string encoding = declared.empty() ? std::string("UTF-8") : declared;
    xmlCharEncodingHandlerPtr encoder = nullptr;
    if (!isUtf8(encoding)) {
      // Registered first so that a source declared as windows-1252 or CP1252 finds its converter
      // even where libxml2 has none.
      registerWindows1252();
      encoder = xmlFindCharEncodingHandler(encoding.c_str());
      // Fails before the temporary file is opened, so an unknown encoding leaves no file behind.
      if (encoder == nullptr) fail("la codificación " + encoding + " no está disponible");
    }
    file = platform::openFile(staged.temporary(), "wb");
    if (file == nullptr) {
      const std::string reason = platform::openFailure();
      // Closed here because the buffer that would own the handler was never made.
      if (encoder != nullptr) xmlCharEncCloseFunc(encoder);
      fail(reason);
    }
    // libxml2 converts each block through the encoder and calls writeFile with this Impl as its
    // context; closing the buffer also closes the encoder.
    out = xmlOutputBufferCreateIO(&Impl::writeFile, nullptr, this, encoder);
    if (out == nullptr) {
      if (encoder != nullptr) xmlCharEncCloseFunc(encoder);
      fail("sin memoria");
    }

    // afterElement flushes only once pending has passed kBlock, so the text usually grows a little
    // beyond it; the margin covers that.
    pending.reserve(kBlock + 4096);
    pending += "<?xml version=\"";
    pending += source.version().empty() ? std::string("1.0") : source.version();
    pending += "\" encoding=\"";
    pending += encoding;
    pending += '"';
    // Written only when the source declaration had it: 1 gives yes, any other value at or above 0
    // gives no, and -1 leaves it out.
    if (source.standalone() >= 0)
      pending += source.standalone() == 1 ? " standalone=\"yes\"" : " standalone=\"no\"";
    pending += "?>\n";
    for (const OutsideNode& node : source.outsideNodes()) {
      // Nodes after the root must follow its closing tag, so they are kept for commit; the others
      // go straight into the prolog.
      if (node.afterRoot) {
        epilog.push_back(node);
      } else {
        appendOutsideNode(pending, node);
      }
    }
  }

  // Releases the buffer and the file only; without commit the staged file is never committed.
  ~Impl() { close(); }

  // Closes first so the buffer and the file are released before the throw, and sets failed so that
  // check refuses every later call.
  [[noreturn]] void fail(const std::string& reason) {
    close();
    failed = true;
    throw Error("No se puede escribir " + targetName + ": " + reason);
  }

  // The buffer is closed before the file because closing it writes its last converted bytes
  // through writeFile into the file. Each handle is cleared, so a second call does nothing.
  void close() noexcept {
    if (out != nullptr) xmlOutputBufferClose(out);
    out = nullptr;
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }

  // A failed write is reported to libxml2 as done: told of it, libxml2 would
  // print its own message. The failure is raised after the call instead.
  static int writeFile(void* context, const char* buffer, int length) {
    auto& self = *static_cast<Impl*>(context);
    const auto size = static_cast<std::size_t>(length);
    // Once a write has failed, later blocks are dropped, so writeError keeps the first errno.
    if (self.writeError != 0) return length;
    errno = 0;
    // fwrite may leave errno at 0 on a short write; EIO is recorded in that case so a short write
    // never counts as success.
    if (std::fwrite(buffer, 1, size, self.file) != size) self.writeError = errno != 0 ? errno : EIO;
    return length;
  }

  // A failed writer throws Error, while a use after commit is a caller's mistake and throws
  // logic_error.
  void check() const {
    if (failed) throw Error("No se puede escribir " + targetName + ": la escritura ya falló");
    if (committed) throw std::logic_error("ResultDocumentWriter: el documento ya se guardó");
  }

  void flush() {
    std::size_t done = 0;
    while (done < pending.size()) {
      // Each chunk is at most 1 MiB so its length fits the int that xmlOutputBufferWrite takes;
      // for example, 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB.
      const std::size_t chunk = std::min(pending.size() - done, std::size_t{1} << 20);
      const int written = xmlOutputBufferWrite(out, static_cast<int>(chunk), pending.data() + done);
      // writeFile always reports success to libxml2, so its errno is checked here as well; a
      // negative count with no errno comes from libxml2 itself.
      if (written < 0 || writeError != 0) writeFailed();
      done += chunk;
    }
    pending.clear();
  }

  // A recorded errno gives the system's reason; without one, the failure is taken to be a
  // character the encoding cannot hold.
  [[noreturn]] void writeFailed() {
    if (writeError != 0) fail(platform::errorText(writeError));
    fail("no se pueden convertir los caracteres a la codificación del documento");
  }

  void newline() {
    pending += '\n';
    // Two spaces per open element: the root's first child is indented by 2 and a grandchild by 4.
    pending.append(2 * depth(), ' ');
  }

  std::size_t depth() const { return ends.size(); }

  // Refuses a second root, closes the parent's start tag with '>' because the parent now has
  // content, and puts every tag after the root's own on a new line indented to its depth.
  void openTag(std::string_view name, std::span<const Attribute> attributes) {
    check();
    if (rootDone) throw std::logic_error("ResultDocumentWriter: el elemento raíz ya se cerró");
    if (startPending) pending += '>';
    startPending = false;
    if (rootStarted) newline();
    rootStarted = true;
    pending += '<';
    pending += name;
    for (const Attribute& attribute : attributes) {
      pending += ' ';
      pending += attribute.name;
      pending += "=\"";
      appendValue(attribute);
      pending += '"';
    }
  }

  // Escapes what an attribute value cannot hold as such; tab, newline and
  // carriage return become references, as a parser would turn them into
  // spaces otherwise. A value XML cannot carry at all is refused rather than
  // written into a document no parser would read.
  void appendValue(const Attribute& attribute) {
    const std::string_view value = attribute.value;
    // start marks the first byte not yet copied, so unchanged runs go out in one append each; for
    // a<b that is "a", then "&lt;", then "b".
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto c = static_cast<unsigned char>(value[i]);
      if (c >= 0x80) {
        // A multibyte sequence is checked and skipped whole; i then lands on its last byte, and
        // the loop's increment moves past it. For é (C3 A9), i advances by 1 and then by ++i.
        i += validCharacterLength(attribute, i) - 1;
        continue;
      }
      // ASCII above '>' needs no escape, so the switch sees only bytes up to 0x3E.
      if (c > '>') continue;
      const char* escaped = nullptr;
      switch (c) {
        case '&':
          escaped = "&amp;";
          break;
        case '<':
          escaped = "&lt;";
          break;
        case '>':
          escaped = "&gt;";
          break;
        case '"':
          escaped = "&quot;";
          break;
        case '\t':
          escaped = "&#9;";
          break;
        case '\n':
          escaped = "&#10;";
          break;
        case '\r':
          escaped = "&#13;";
          break;
        default:
          // Other printable bytes, the apostrophe among them, stay as they are because the value
          // is in double quotes; any other control byte below 0x20 fails.
          if (c >= 0x20) continue;
          fail("el atributo " + std::string(attribute.name) +
               " contiene un carácter de control (código " + std::to_string(c) +
               ") que XML no admite");
      }
      pending.append(value, start, i - start);
      pending += escaped;
      start = i + 1;
    }
    pending.append(value, start);
  }

  // The length of the UTF-8 sequence at `at`, failing on malformed UTF-8 and
  // on the code points XML excludes (surrogates, U+FFFE and U+FFFF).
  std::size_t validCharacterLength(const Attribute& attribute, std::size_t at) {
    // Decodes from `at` to the end of the value and returns the sequence's length, which the
    // caller uses to skip the sequence.
    const utf8::Decoded character = utf8::decode(attribute.value.substr(at));
    if (!character.valid() || character.codePoint == 0xFFFE || character.codePoint == 0xFFFF)
      fail("el atributo " + std::string(attribute.name) +
           " contiene un texto que no es UTF-8 válido o un carácter que XML no admite");
    return character.length;
  }

  void afterElement() {
    // pending is handed on only once it holds kBlock bytes, so libxml2 gets few large writes; one
    // very long attribute can make a block larger, and flush splits it.
    if (pending.size() >= kBlock) flush();
  }

  StagedFile staged;
  std::string targetName;
  std::FILE* file = nullptr;
  xmlOutputBufferPtr out = nullptr;
  // The first errno seen by writeFile; it stays 0 while every write succeeds.
  int writeError = 0;
  bool failed = false;
  bool committed = false;

  std::string pending;
  std::vector<OutsideNode> epilog;
  std::string names;              // the open elements' names, back to back
  std::vector<std::size_t> ends;  // where each open element's name ends in names
  bool startPending = false;      // the last start tag still lacks its '>'
  bool rootStarted = false;
  bool rootDone = false;
};

// On return the prolog is already in pending; nothing reaches the disk until a block fills or
// commit runs.
ResultDocumentWriter::ResultDocumentWriter(const ExchangeDocument& source,
                                           const std::filesystem::path& target)
    : impl_(std::make_unique<Impl>(source, target)) {}

ResultDocumentWriter::~ResultDocumentWriter() = default;

void ResultDocumentWriter::startElement(std::string_view name,
                                        std::span<const Attribute> attributes) {
  Impl& impl = *impl_;
  // openTag runs before the name is pushed, so the tag is indented to its parent's depth and
  // nothing is pushed if openTag throws.
  impl.openTag(name, attributes);
  // The '>' waits until a child or the element's end arrives.
  impl.startPending = true;
  impl.names += name;
  impl.ends.push_back(impl.names.size());
  impl.afterElement();
}

void ResultDocumentWriter::emptyElement(std::string_view name,
                                        std::span<const Attribute> attributes) {
  Impl& impl = *impl_;
  impl.openTag(name, attributes);
  impl.pending += "/>";
  // Nothing is pushed, so at depth zero this element is a whole root and no further element is
  // accepted.
  if (impl.ends.empty()) impl.rootDone = true;
  impl.afterElement();
}

void ResultDocumentWriter::endElement() {
  Impl& impl = *impl_;
  impl.check();
  if (impl.ends.empty()) throw std::logic_error("ResultDocumentWriter: no hay elemento abierto");
  const std::size_t end = impl.ends.back();
  impl.ends.pop_back();
  // With names "rootitem" and ends {4, 8}, popping 8 gives begin 4, so the tag is "item" and names
  // is cut back to "root".
  const std::size_t begin = impl.ends.empty() ? 0 : impl.ends.back();
  // No child followed the start tag, so the element closes as <item/> without a new line.
  if (impl.startPending) {
    impl.pending += "/>";
    impl.startPending = false;
  } else {
    impl.newline();
    impl.pending += "</";
    impl.pending.append(impl.names, begin, end - begin);
    impl.pending += '>';
  }
  impl.names.resize(begin);
  if (impl.ends.empty()) impl.rootDone = true;
  impl.afterElement();
}

void ResultDocumentWriter::commit() {
  Impl& impl = *impl_;
  impl.check();
  if (!impl.rootStarted) throw std::logic_error("ResultDocumentWriter: falta el elemento raíz");
  while (!impl.ends.empty()) endElement();
  impl.pending += '\n';
  for (const OutsideNode& node : impl.epilog) appendOutsideNode(impl.pending, node);
  impl.flush();
  // The close's byte count is an int that large documents overflow, so the
  // buffer's error flag is what tells a failed write.
  if (xmlOutputBufferFlush(impl.out) < 0 || impl.out->error != 0 || impl.writeError != 0)
    impl.writeFailed();
  xmlOutputBufferClose(impl.out);
  impl.out = nullptr;
  // fflush hands stdio's buffer to the system so its errors show before fclose; errno is read at
  // once, before fclose can change it.
  const bool streamFailed = std::fflush(impl.file) != 0 || std::ferror(impl.file) != 0;
  const int streamError = errno;
  const bool closeFailed = std::fclose(impl.file) != 0;
  impl.file = nullptr;
  if (streamFailed || closeFailed) {
    // When fflush left no errno, fclose's errno is used instead.
    impl.writeError = streamError != 0 ? streamError : errno;
    impl.writeFailed();
  }
  // The staged file is committed only after every write, flush and close has succeeded.
  impl.staged.commit();
  impl.committed = true;
}

}  // namespace thp::xml
