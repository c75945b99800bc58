#!/usr/bin/env bash
# Builds the Windows version on Debian 12 (32-bit, cross-compiled with
# mingw-w64, installing what is missing) and packs
# TransHorvalPladuna-<version>-win32.zip for the school: the dialog
# TransHorvalPladuna.exe with its help PLADUNA.chm, the command-line tool
# transhorval.exe, LEEME.txt and the samples. Each executable must need only
# Windows' own DLLs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-windows.sh
jobs=${THP_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target transhorval TransHorvalPladuna thp_help

version=$(sed -n 's/^project(TransHorvalPladuna VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="TransHorvalPladuna-$version-win32"
tools=i686-w64-mingw32
package="$root/build/windows/package"
rm -rf "$package"
mkdir -p "$package/$name/ejemplos"
"$tools-strip" -o "$package/$name/transhorval.exe" build/windows/app/cli/transhorval.exe
"$tools-strip" -o "$package/$name/TransHorvalPladuna.exe" \
  build/windows/app/win32/TransHorvalPladuna.exe
# Windows' own DLLs only: nothing of the compiler's (libstdc++, libgcc,
# libwinpthread) nor of libxml2 may be left to install beside them.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|msimg32|shell32|advapi32|ws2_32|msvcrt|bcrypt|ole32|oleaut32|oleacc)\.dll$'
for exe in "$package/$name"/*.exe; do
  # What ships is what the tests ran: 32-bit programs, that may use 4 GB on
  # 64-bit Windows.
  headers=$("$tools-objdump" -f -p "$exe")
  if ! grep -q 'file format pei-i386' <<<"$headers" || ! grep -q 'large address aware' <<<"$headers"; then
    echo "$(basename "$exe") no es un programa de 32 bits con --large-address-aware" >&2
    exit 1
  fi
  others=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" |
    tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  if [ -n "$others" ]; then
    echo "$(basename "$exe") necesita DLL que Windows no trae: $others" >&2
    exit 1
  fi
done
cp build/windows/help/PLADUNA.chm "$package/$name/PLADUNA.chm"
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/LEEME.txt; } >"$package/$name/LEEME.txt"  # UTF-8 with BOM and CRLF, for Notepad
cp samples/centro.xml samples/SOLUC.DBF "$package/$name/ejemplos/"
(cd "$package" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "Paquete para Windows: $package/$name.zip"
