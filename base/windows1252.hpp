#pragma once

#include <optional>

// Windows-1252, the code page of the timetable tables: ISO-8859-1 but for the
// bytes 0x80 to 0x9F, which hold typographic characters in place of the C1
// controls.
namespace thp::windows1252 {

// Whether the code page gives byte a character: all but 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D.
bool isAssigned(unsigned char byte);

// The code point of byte. The five unassigned bytes map to the C1 controls of
// the same code, as Windows does.
char32_t toCodePoint(unsigned char byte);

// The byte whose code point that is (the five C1 controls of the unassigned
// bytes included), or none where the code page lacks the character.
std::optional<unsigned char> fromCodePoint(char32_t codePoint);

}  // namespace thp::windows1252
