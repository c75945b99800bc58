#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace thp {

// Where in the exchange document an error arose: an element of a section, the
// attribute whose value it was, and the document's line.
struct Place {
  std::string section;       // "asignaturas/dasignatura"
  std::size_t position = 0;  // 1-based among the section's items, in document order
  std::string attribute;     // "nhoras"
  std::size_t line = 0;      // the element's line in the document; 0 when unknown
  std::string document;      // the document as messages name it

  // "En asignaturas/dasignatura n.º 3, atributo nhoras, línea 12 de centro.xml"
  std::string text() const {
    std::string out = "En " + section + " n.º " + std::to_string(position);
    if (!attribute.empty()) out += ", atributo " + attribute;
    if (line > 0) out += ", línea " + std::to_string(line);
    if (!document.empty()) out += (line > 0 ? " de " : ", documento ") + document;
    return out;
  }
};

// An error whose message (UTF-8, Spanish) is shown to the user as it stands.
// A message may quote a value from a damaged file: its control characters
// other than tab and line ends show as '?', since what() would end at a NUL
// and lose the rest of the message, the file's name with it.
//
// Its code says what kind of error it is, for scripts that read the report;
// one of errors:: below. An error that comes from an element of the document
// carries its place, which follows the text on a line of its own.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string_view code = "error")
      : std::runtime_error(printable(message)), code_(code), textLength_(message.size()) {}

  std::string_view code() const { return code_; }
  // The message without its place.
  std::string_view text() const { return std::string_view(what()).substr(0, textLength_); }
  const Place* place() const { return place_.get(); }

  // The same error, said to come from `place` (an earlier place is replaced).
  Error at(Place place) const {
    const std::string own(text());
    Error located(own + "\n" + place.text(), code_);
    located.textLength_ = own.size();
    located.place_ = std::make_shared<const Place>(std::move(place));
    return located;
  }

 private:
  static std::string printable(std::string message) {
    for (char& c : message) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) c = '?';
    }
    return message;
  }
  std::string_view code_;  // always a literal
  std::size_t textLength_;
  std::shared_ptr<const Place> place_;  // shared: copying an exception must not throw
};

namespace errors {
inline constexpr std::string_view kGeneral = "error";
inline constexpr std::string_view kNotExchangeDocument = "no_es_documento_de_intercambio";
inline constexpr std::string_view kResultDocument = "es_documento_de_resultado";
}  // namespace errors

}  // namespace thp
