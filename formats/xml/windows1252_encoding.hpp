#pragma once

// Windows-1252 for libxml2, the same on every platform: libxml2 built without
// iconv (as on Windows) lacks it, and with iconv it would depend on the C
// library's tables.
namespace thp::xml {

// Registers the encoding with libxml2 under the names "windows-1252" and
// "CP1252" (in any letter case). Safe to call any number of times, from any
// thread; the first call initialises libxml2's parser.
void registerWindows1252();

}  // namespace thp::xml
