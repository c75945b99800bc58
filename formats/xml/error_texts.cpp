#include "formats/xml/error_texts.hpp"

#include <libxml/xmlerror.h>

#include <algorithm>

#include "formats/xml/hostile_input_limits.hpp"
#include "storage/platform.hpp"

namespace thp::xml::error_text {
namespace {

// What the parser's errors against hostile documents mean; empty for the
// other errors.
std::string_view spanishReason(int code, std::string_view message) {
  switch (code) {
    case XML_ERR_ENTITY_LOOP:
      return "las entidades se expanden sin fin";
    case XML_ERR_INTERNAL_ERROR:
      if (message.find("depth") != std::string_view::npos)
        return "los elementos se anidan a demasiada profundidad";
      if (message.find("Huge input") != std::string_view::npos)
        return "un nombre o un valor es demasiado largo";
      return {};
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
      if (message.find("too long") != std::string_view::npos)
        return "el valor de un atributo es demasiado largo";
      return {};
    case XML_ERR_NAME_TOO_LONG:
      return "un nombre es demasiado largo";
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_ENCODING_NAME:
      return "no se conoce la codificación que declara";
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_INVALID_CHAR:
      return "contiene caracteres que XML no admite o bytes que no corresponden a su codificación";
    default:
      return {};
  }
}

}  // namespace

std::string cannotRead(const std::filesystem::path& file, std::string_view reason) {
  return "No se puede leer " + platform::displayPath(file) + ": " + std::string(reason);
}

std::string invalidDocument(const std::filesystem::path& file, int line, std::string_view reason) {
  std::string message = "El documento XML " + platform::displayPath(file) + " no es válido";
  if (line > 0) message += " (línea " + std::to_string(line) + ")";
  return message + ": " + std::string(reason);
}

std::string parserReason(int code, const char* message) {
  std::string text = message != nullptr ? message : "error desconocido";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string_view reason = spanishReason(code, text);
  return reason.empty() ? text : std::string(reason) + " (" + text + ")";
}

std::string tooManyAttributes() {
  return "un elemento tiene más de " + std::to_string(limits::kMaxAttributes) + " atributos";
}

std::string badBytes(std::string_view declaredEncoding) {
  return "contiene bytes que no son válidos en la codificación " +
         (declaredEncoding.empty() ? std::string("del documento") : std::string(declaredEncoding));
}

std::string malformed() { return "documento mal formado"; }

std::string externalEntity(std::string_view name) {
  return "la entidad externa '" + std::string(name) +
         "' no se admite: no se cargan archivos ni direcciones externas";
}

std::string entityWithTooManyAttributes(std::string_view name) {
  return "la entidad '" + std::string(name) + "' tiene un elemento de más de " +
         std::to_string(limits::kMaxAttributes) + " atributos";
}

std::string disproportionateExpansion(std::string_view name) {
  return "la expansión de la entidad '" + std::string(name) +
         "' es desproporcionada para el tamaño del documento";
}

std::string tooManyDefaults(std::string_view element) {
  return "el doctype da valor por omisión a más de " +
         std::to_string(limits::kMaxDefaultedAttributes) + " atributos del elemento '" +
         std::string(element) + "'";
}

std::string valuesBeyondTheirStore() {
  return "los valores que se leen superan el tamaño admitido";
}

std::string disproportionateValues() {
  return "los valores de los atributos son desproporcionados para el tamaño del documento";
}

}  // namespace thp::xml::error_text
