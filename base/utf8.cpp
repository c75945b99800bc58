#include "base/utf8.hpp"

namespace thp::utf8 {
namespace {

constexpr char32_t kLargest = 0x10FFFF;

bool isSurrogate(char32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// The smallest code point each length may carry; less is an overlong form.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

Decoded decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, Decoded::Status::Valid};
  // A continuation byte, or a byte no sequence starts with.
  if (lead < 0xC0 || lead >= 0xF8) return {kReplacement, 1, Decoded::Status::Malformed};
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t codePoint = lead & (0x7Fu >> length);  // the bits the lead carries
  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return {kReplacement, i, Decoded::Status::Truncated};
    if (!isContinuation(text[i])) return {kReplacement, i, Decoded::Status::Malformed};
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  if (codePoint < kSmallest[length] || codePoint > kLargest || isSurrogate(codePoint))
    return {kReplacement, length, Decoded::Status::Malformed};
  return {codePoint, length, Decoded::Status::Valid};
}

std::size_t wholeLength(std::string_view text) {
  // The last sequence starts at most three bytes before the last byte.
  const std::size_t earliest = text.size() > 4 ? text.size() - 4 : 0;
  for (std::size_t start = text.size(); start-- > earliest;) {
    if (isContinuation(text[start])) continue;
    const bool cut = decode(text.substr(start)).status == Decoded::Status::Truncated;
    return cut ? start : text.size();
  }
  return text.size();
}

Encoded encode(char32_t codePoint) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  const auto continuation = [&](int shift) { return byte(0x80 | ((codePoint >> shift) & 0x3F)); };
  if (codePoint < 0x80) return {{byte(codePoint)}, 1};
  if (codePoint < 0x800) return {{byte(0xC0 | (codePoint >> 6)), continuation(0)}, 2};
  if (codePoint < 0x10000)
    return {{byte(0xE0 | (codePoint >> 12)), continuation(6), continuation(0)}, 3};
  return {{byte(0xF0 | (codePoint >> 18)), continuation(12), continuation(6), continuation(0)}, 4};
}

}  // namespace thp::utf8
