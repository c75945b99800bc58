#pragma once

// What the exchange document reader tells the user when it cannot read a
// document or refuses one, in Spanish. A refusal reads "El documento XML
// <file> no es válido (línea <n>): <reason>"; the reasons are below.

#include <filesystem>
#include <string>
#include <string_view>

namespace thp::xml::error_text {

// "No se puede leer <file>: <reason>".
std::string cannotRead(const std::filesystem::path& file, std::string_view reason);

// The refusal of a document for a reason; a line of 0 or less is not shown.
std::string invalidDocument(const std::filesystem::path& file, int line, std::string_view reason);

// The reason for an error libxml2 reported with this code and message: what
// it means against hostile documents, in the user's words, followed by
// libxml2's own text for whoever looks into the file; libxml2's text alone for
// the errors that text explains. The message may be null.
std::string parserReason(int code, const char* message);

// The reasons of the reader's own refusals.
std::string tooManyAttributes();
std::string badBytes(std::string_view declaredEncoding);
std::string malformed();
std::string externalEntity(std::string_view name);
std::string entityWithTooManyAttributes(std::string_view name);
std::string disproportionateExpansion(std::string_view name);
std::string tooManyDefaults(std::string_view element);
std::string valuesBeyondTheirStore();
std::string disproportionateValues();

}  // namespace thp::xml::error_text
