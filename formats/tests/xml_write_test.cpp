/*
 * Checks that ResultDocumentWriter writes a result that keeps the source document's encoding, XML
 * declaration and outside nodes, lays out one element per line, and replaces the target only on
 * commit. Each test builds a source from raw bytes in a ScratchDir through the fixture's source(),
 * then drives the writer with startElement, emptyElement and endElement, then commit. The file is
 * read back with ExchangeDocument, with libxml2 and, when available, with Python. Failure tests
 * expect errors that start with "No se puede escribir <target>: ", an unchanged previous target
 * and no leftover files.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/tests/xml/test_support.hpp"
#include "formats/xml/exchange_document.hpp"
#include "formats/xml/result_document_writer.hpp"

namespace thp::xml {
namespace {

using testing::ParsedElement;
using testing::readFile;
using testing::ScratchDir;
using testing::utf16;
using testing::writeFile;

// Values that test escaping, encodings without the character, and
// characters beyond the Basic Multilingual Plane.
const std::vector<std::string> kTrickyValues = {
    "áéíóú ñÑ ü",   "½", "€", "œ", "中文", "😀", "&<>\"'", "&amp; ]]>", "a\tb\nc\r\nd", "",
    "  espacios  ",
};

// Every element of the file in document order, read with libxml2's tree
// parser: a code path apart from the streaming reader under test.
std::vector<ParsedElement> parseWithLibxml(const std::filesystem::path& file) {
  std::vector<ParsedElement> elements;
  // XML_PARSE_NONET stops libxml2 from fetching anything over the network, such as an external
  // DTD.
  xmlDocPtr doc = xmlReadFile(file.string().c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 no lee " << file;
    return elements;
  }
  // The lambda takes itself as a parameter so it can recurse. Each element is pushed before its
  // children are walked, so the flat list keeps the document's pre-order, which matches how the
  // tests build their expected lists.
  auto walk = [&](auto& self, xmlNodePtr node) -> void {
    for (; node != nullptr; node = node->next) {
      // Text, comments, processing instructions and the DTD node are skipped, so only elements and
      // their attributes are compared.
      if (node->type != XML_ELEMENT_NODE) continue;
      ParsedElement element{reinterpret_cast<const char*>(node->name), {}};
      for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
           attribute = attribute->next) {
        // With inLine set to 1, entities are replaced in the attribute value. The returned buffer
        // belongs to the caller and is freed right after it has been copied into the element.
        xmlChar* value = xmlNodeListGetString(doc, attribute->children, 1);
        element.attributes.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                        value != nullptr ? reinterpret_cast<char*>(value) : "");
        xmlFree(value);
      }
      elements.push_back(std::move(element));
      self(self, node->children);
    }
  };
  // doc->children holds every top-level node, including comments and the DOCTYPE, which the walk
  // skips.
  walk(walk, doc->children);
  xmlFreeDoc(doc);
  return elements;
}

class xmlWrite : public ::testing::Test {
 protected:
  // Each call overwrites origen.xml, so a test can build several sources, but only the latest
  // bytes stay on disk.
  ExchangeDocument source(std::string_view bytes) {
    writeFile(dir / "origen.xml", bytes);
    return ExchangeDocument::read(dir / "origen.xml", {}, {});
  }
  std::filesystem::path target() const { return dir / "resultado.xml"; }
  // Every writer error about the target must begin with this prefix, followed by the reason.
  std::string targetError() const { return "No se puede escribir " + target().string() + ": "; }

  ScratchDir dir;
};

TEST_F(xmlWrite, TrickyValuesReadBackExactlyInEachEncoding) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string encoding;                // the result's declared encoding
    std::vector<std::string> rawPieces;  // bytes the result must hold as such
  };
  const std::string latin = "<?xml version=\"1.0\" encoding=\"";
  // An undeclared source gives a UTF-8 result, even when the source is undeclared UTF-16. A
  // declared source keeps the encoding name as spelled. Characters that the declared encoding
  // lacks must appear as numeric character references.
  const Case cases[] = {
      {"UTF-8 sin declaración", "<centro/>", "UTF-8", {"\xC2\xBD", "\xF0\x9F\x98\x80"}},
      {"utf-8 declarado", "<?xml version=\"1.0\" encoding=\"utf-8\"?><centro/>", "utf-8", {}},
      {"UTF-16LE sin declaración", utf16(u"<centro/>", false), "UTF-8", {"\xE4\xB8\xAD"}},
      {"UTF-16 declarado",
       utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><centro/>", true),
       "UTF-16",
       {std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), std::string("\xBD\0", 2)}},
      {"ISO-8859-1",
       latin + "ISO-8859-1\"?><centro/>",
       "ISO-8859-1",
       {"\xBD", "&#8364;", "&#339;", "&#20013;", "&#128512;"}},
      {"ISO-8859-15",
       latin + "ISO-8859-15\"?><centro/>",
       "ISO-8859-15",
       {"\xA4", "\xBD", "&#189;"}},
      {"windows-1252",
       latin + "windows-1252\"?><centro/>",
       "windows-1252",
       {"\x80", "\x9C", "\xBD", "&#20013;"}},
  };
  // The expected tree is resultado, then materias, then one dmateria per tricky value whose codigo
  // is its index, then vacio, listed in document order.
  std::vector<ParsedElement> expected = {{"resultado", {{"version", "1"}}}, {"materias", {}}};
  for (std::size_t i = 0; i < kTrickyValues.size(); ++i)
    expected.push_back({"dmateria", {{"codigo", std::to_string(i)}, {"valor", kTrickyValues[i]}}});
  expected.push_back({"vacio", {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      // The writer lives in its own scope, so it is destroyed before the file is read.
      ResultDocumentWriter writer(source(c.bytes), target());
      const Attribute version[] = {{"version", "1"}};
      writer.startElement("resultado", version);
      writer.startElement("materias");
      for (std::size_t i = 0; i < kTrickyValues.size(); ++i) {
        const std::string code = std::to_string(i);
        const Attribute attributes[] = {{"codigo", code}, {"valor", kTrickyValues[i]}};
        writer.emptyElement("dmateria", attributes);
      }
      writer.endElement();
      writer.emptyElement("vacio", {});
      writer.commit();  // closes resultado
    }
    const std::string raw = readFile(target());
    // A UTF-16 result's declaration is not ASCII bytes, so its start is checked through its
    // rawPieces instead.
    if (c.encoding != "UTF-16") {
      // rfind with position 0 tests for a prefix, and the prefix also requires a newline right
      // after the declaration.
      EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>\n", 0), 0u)
          << raw;
    }
    for (const std::string& piece : c.rawPieces)
      EXPECT_NE(raw.find(piece), std::string::npos) << piece;

    // The section spec reads the dmateria elements under resultado/materias with the fields codigo
    // and valor, so value(i, 1) is valor.
    const ExchangeDocument again = ExchangeDocument::read(
        target(), {{{"resultado", "materias", "dmateria"}, {"codigo", "valor"}}}, {});
    EXPECT_EQ(again.declaredEncoding(), c.encoding);
    ASSERT_EQ(again.section(0).size(), kTrickyValues.size());
    for (std::size_t i = 0; i < kTrickyValues.size(); ++i)
      EXPECT_EQ(again.section(0).value(i, 1), kTrickyValues[i]) << i;

    // Two parsers apart from the writer's own reader confirm that the output is well-formed and
    // holds the same elements.
    EXPECT_EQ(parseWithLibxml(target()), expected);
    if (testing::pythonAvailable()) {
      EXPECT_EQ(testing::parseWithPython(target()), expected);
    }
    // origen.xml, resultado.xml and Python's two files
    EXPECT_EQ(dir.entries().size(), testing::pythonAvailable() ? 4u : 2u);
  }
}

// The expected text fixes the layout: two spaces per depth, a self-closing tag for an element
// without children, even one opened by startElement and closed at once, and a newline after each
// tag.
TEST_F(xmlWrite, LaysOutOneElementPerLine) {
  {
    ResultDocumentWriter writer(source("<centro/>"), target());
    const Attribute one[] = {{"a", "1"}};
    const Attribute two[] = {{"codigo", "2"}, {"nombre", ""}};
    writer.startElement("resultado", one);
    writer.startElement("materias");
    writer.emptyElement("dmateria", one);
    writer.emptyElement("dmateria", two);
    writer.endElement();
    writer.startElement("vacio");
    writer.endElement();
    writer.endElement();
    writer.commit();
  }
  EXPECT_EQ(readFile(target()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<resultado a=\"1\">\n"
            "  <materias>\n"
            "    <dmateria a=\"1\"/>\n"
            "    <dmateria codigo=\"2\" nombre=\"\"/>\n"
            "  </materias>\n"
            "  <vacio/>\n"
            "</resultado>\n");
}

TEST_F(xmlWrite, KeepsTheSourceDeclarationAndOutsideNodes) {
  // The entity's í is written in ISO-8859-1, as the declaration says.
  const ExchangeDocument origin =
      source(R"xml(<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>
<!-- exportado por el programa de gestión -->
<?exportador version="2"?>
<!DOCTYPE centro PUBLIC "-//Junta//Intercambio//ES" "intercambio.dtd" [
  <!ELEMENT centro ANY>
  <!ATTLIST otro tipo CDATA "fijo">
  <!ENTITY junta "Junta de Andaluc)xml"
             "\xED"
             R"xml(a">
  <!NOTATION png SYSTEM "image/png">
  <!-- dentro del doctype -->
  <?dentro datos?>
]>
<centro/>
<!-- final -->
<?fin?>
)xml");
  // The five nodes are the comment, the processing instruction and the DOCTYPE before the root,
  // then the comment and the processing instruction after it. Nodes inside the DOCTYPE belong to
  // its internal subset.
  ASSERT_EQ(origin.outsideNodes().size(), 5u);
  {
    ResultDocumentWriter writer(origin, target());
    writer.emptyElement("resultado", {});
    writer.commit();
  }
  const ExchangeDocument result = ExchangeDocument::read(target(), {}, {});
  EXPECT_EQ(result.declaredEncoding(), "ISO-8859-1");
  // standalone="yes" in the source reads back as 1.
  EXPECT_EQ(result.standalone(), 1);
  EXPECT_EQ(result.rootName(), "resultado");
  const auto& before = origin.outsideNodes();
  const auto& after = result.outsideNodes();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].kind, before[i].kind);
    EXPECT_EQ(after[i].afterRoot, before[i].afterRoot);
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].value, before[i].value);
    EXPECT_EQ(after[i].publicId, before[i].publicId);
    EXPECT_EQ(after[i].systemId, before[i].systemId);
    EXPECT_EQ(after[i].internalSubset, before[i].internalSubset);
  }
  // after[2] is the DOCTYPE. The entity's value, written in ISO-8859-1 in the source, reads back
  // as the same text.
  EXPECT_NE(after[2].internalSubset.find("<!ENTITY junta \"Junta de Andalucía\">"),
            std::string::npos)
      << after[2].internalSubset;
  EXPECT_NE(after[2].internalSubset.find("<!NOTATION png"), std::string::npos);
  if (testing::pythonAvailable()) {
    EXPECT_EQ(testing::parseWithPython(target()), (std::vector<ParsedElement>{{"resultado", {}}}));
  }
}

TEST_F(xmlWrite, AbandonedWriterLeavesTargetAsItWas) {
  writeFile(target(), "anterior");
  {
    ResultDocumentWriter writer(source("<centro/>"), target());
    writer.startElement("resultado");
    const Attribute attributes[] = {{"codigo", "1"}};
    // Many elements are written, so a large partial output exists when the writer is destroyed
    // without commit.
    for (int i = 0; i < 20000; ++i) writer.emptyElement("dmateria", attributes);
  }
  EXPECT_EQ(readFile(target()), "anterior");
  // Only origen.xml and resultado.xml remain, so the partial output is not left on disk.
  EXPECT_EQ(dir.entries().size(), 2u);
}

TEST_F(xmlWrite, UncreatableTargetIsNamed) {
  const ExchangeDocument origin = source("<centro/>");
  writeFile(dir / "archivo", "");
  // The paths are a missing parent directory and a parent that is a regular file; each error must
  // name the path it could not create.
  for (const std::filesystem::path& bad :
       {dir / "no-existe" / "r.xml", dir / "archivo" / "r.xml"}) {
    try {
      ResultDocumentWriter writer(origin, bad);
      ADD_FAILURE() << "sin error para " << bad;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("No se puede escribir " + bad.string() + ": ", 0),
                0u)
          << error.what();
    }
  }
}

#ifndef _WIN32
// Lowers the largest file this process may write, as a full disk would stop
// it; root is not stopped by permissions.
class FileSizeLimit {
 public:
  // With SIGXFSZ ignored, POSIX makes a write past the limit fail with EFBIG instead of killing
  // the process. Only the soft limit is lowered, so the destructor can raise it back.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Restores the limit before the signal handler, so the signal is still ignored while the limit
  // stays low.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(xmlWrite, FailedWriteIsNamedAndLeavesTargetAsItWas) {
  writeFile(target(), "anterior");
  const ExchangeDocument origin = source("<centro/>");
  std::string message;
  ::testing::internal::CaptureStderr();
  {
    // With 32 KiB allowed, 20000 lines of roughly 60 bytes, about 1.2 MB, must hit the limit well
    // before commit.
    const FileSizeLimit limit(32 * 1024);
    try {
      ResultDocumentWriter writer(origin, target());
      writer.startElement("resultado");
      const Attribute attributes[] = {{"codigo", "1"}, {"nombre", "una materia cualquiera"}};
      for (int i = 0; i < 20000; ++i) writer.emptyElement("dmateria", attributes);
      writer.commit();
    } catch (const Error& error) {
      message = error.what();
    }
  }
  // The failure must be reported only through the exception, with nothing printed to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(message,
            targetError() + "Fichero demasiado grande");  // in Spanish, whatever the locale
  EXPECT_EQ(readFile(target()), "anterior");
  EXPECT_EQ(dir.entries().size(), 2u);
}
#endif

TEST_F(xmlWrite, ValuesXmlCannotCarryAreRefused) {
  const ExchangeDocument origin = source("<centro/>");
  // Each value is either a character that XML 1.0 excludes or bytes that are not valid UTF-8.
  for (const std::string_view value :
       {std::string_view("a\0b", 3), std::string_view("a\x01b"), std::string_view("\xE9t\xE9"),
        std::string_view("\xC3"), std::string_view("\xED\xA0\x80"),
        std::string_view("\xEF\xBF\xBF"), std::string_view("\xC0\xA0")}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(value)));
    ResultDocumentWriter writer(origin, target());
    writer.startElement("resultado");
    const Attribute attributes[] = {{"nombre", value}};
    try {
      writer.emptyElement("dmateria", attributes);
      ADD_FAILURE() << "sin error";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(targetError() + "el atributo nombre", 0), 0u)
          << error.what();
    }
    // After a refused value, the writer stays failed, so commit throws as well.
    EXPECT_THROW(writer.commit(), Error);
  }
  // No attempt ever creates the target.
  EXPECT_FALSE(std::filesystem::exists(target()));
}

}  // namespace
}  // namespace thp::xml
