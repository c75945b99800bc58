#pragma once

// The limits that keep a hostile exchange document from exhausting memory or
// time. libxml2's own limits, which the reader keeps (no XML_PARSE_HUGE), stop
// nesting deeper than 256 levels and names or values over 10 MB; these cover
// what libxml2 2.9 lets through.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace thp::xml::limits {

// Entity expansion is capped at this many bytes plus kExpansionRatio times the
// file's size. libxml2 2.9 catches nested expansion (billion laughs) itself but
// not one large entity referenced many times, which also multiplies what the
// sections would keep; ordinary documents stay far below either figure.
inline constexpr std::uint64_t kExpansionAllowance = 16u << 20;
inline constexpr std::uint64_t kExpansionRatio = 10;

// The bytes that entity expansion, and separately the attribute values the
// sections keep, may reach in a document of fileSize bytes.
inline std::uint64_t expansionBudget(std::uint64_t fileSize) {
  return kExpansionAllowance + kExpansionRatio * std::max<std::uint64_t>(fileSize, 1);
}

// libxml2 2.9 checks each attribute of a start tag against those before it,
// and each default the doctype declares for an element against its
// attributes: time in the square of their number, which a few megabytes of
// hostile document turn into hours. No exchange document comes near these.
inline constexpr std::size_t kMaxAttributes = 2000;
inline constexpr std::size_t kMaxDefaultedAttributes = 32;

// Counts the '=' since the last '<' of a text fed to it in pieces: at least
// the number of attributes of a start tag, which can hold no '<'.
class AttributeCount {
 public:
  // False once a tag may have more than kMaxAttributes attributes.
  bool feed(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (text[i] == '<')
        equals_ = 0;
      else if (text[i] == '=' && ++equals_ > kMaxAttributes)
        return false;
    }
    return true;
  }

 private:
  std::size_t equals_ = 0;
};

}  // namespace thp::xml::limits
