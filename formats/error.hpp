#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace thp {

// An error whose message (UTF-8, Spanish) is shown to the user as it stands.
// A message may quote a value from a damaged file: its control characters
// other than tab and line ends show as '?', since what() would end at a NUL
// and lose the rest of the message, the file's name with it.
//
// Its code says what kind of error it is, for scripts that read the report;
// one of errors:: below.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string_view code = "error")
      : std::runtime_error(printable(message)), code_(code) {}

  std::string_view code() const { return code_; }

 private:
  static std::string printable(std::string message) {
    for (char& c : message) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) c = '?';
    }
    return message;
  }
  std::string_view code_;  // always a literal
};

namespace errors {
inline constexpr std::string_view kGeneral = "error";
inline constexpr std::string_view kNotExchangeDocument = "no_es_documento_de_intercambio";
inline constexpr std::string_view kResultDocument = "es_documento_de_resultado";
}  // namespace errors

}  // namespace thp
