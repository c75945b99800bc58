#!/usr/bin/env bash
# Builds the Windows x64 version on Debian 12 (cross-compiled with mingw-w64,
# installing what is missing) and packs TransHorvalPladuna-<version>-win64.zip
# for the school: transhorval.exe, LEEME.txt and the samples.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-windows.sh
jobs=${THP_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target transhorval

version=$(sed -n 's/^project(TransHorvalPladuna VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="TransHorvalPladuna-$version-win64"
package="$root/build/windows/package"
rm -rf "$package"
mkdir -p "$package/$name/ejemplos"
x86_64-w64-mingw32-strip -o "$package/$name/transhorval.exe" build/windows/app/cli/transhorval.exe
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/LEEME.txt; } >"$package/$name/LEEME.txt"  # UTF-8 with BOM and CRLF, for Notepad
cp samples/centro.xml samples/SOLUC.DBF "$package/$name/ejemplos/"
(cd "$package" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "Paquete para Windows: $package/$name.zip"
