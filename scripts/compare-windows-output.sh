#!/usr/bin/env bash
# Checks that transhorval.exe under Wine writes what the Linux build writes:
# a generated document of N assignments (200,000 by default) is exported by
# both, its six tables compared byte for byte; a SOLUC generated from them is
# imported by both, and the result documents compared without their
# fecha_exportacion. Both run with the C locale (the generated hours use '.').
# Builds what is missing in the default and windows presets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
size=${1:-200000}
jobs=${THP_JOBS:-2}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target transhorval thp-bench-generate
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target transhorval

work="$root/build/windows/compare"
rm -rf "$work"
mkdir -p "$work/linux/HTEMP" "$work/windows/HTEMP"
build/default/bench/thp-bench-generate document "$size" "$work/centro.xml" 7 >/dev/null
cp "$work/centro.xml" "$work/linux/centro.xml"
cp "$work/centro.xml" "$work/windows/centro.xml"
linux() { LC_ALL=C.UTF-8 build/default/app/cli/transhorval "$@" >/dev/null; }
windows() {
  THP_WINE_LOCALE=C.UTF-8 scripts/wine-run.sh "$root/build/windows/wine" \
    build/windows/app/cli/transhorval.exe "$@" >/dev/null
}

linux export "$work/linux/centro.xml" --dir "$work/linux/HTEMP"
windows export "$work/windows/centro.xml" --dir "$work/windows/HTEMP"
status=0
for table in ASIGNOMT PROFT AULAT GRUPOST DIASHORAST ASIGT; do
  if cmp -s "$work/linux/HTEMP/$table.DBF" "$work/windows/HTEMP/$table.DBF"; then
    echo "$table.DBF: idénticas ($(stat -c %s "$work/linux/HTEMP/$table.DBF") bytes)"
  else
    echo "$table.DBF: DIFERENTES"
    status=1
  fi
done

build/default/bench/thp-bench-generate soluc "$work/linux/HTEMP" 7 >/dev/null
cp "$work/linux/HTEMP/SOLUC.DBF" "$work/windows/HTEMP/SOLUC.DBF"
linux import "$work/linux/centro.xml" --dir "$work/linux/HTEMP"
windows import "$work/windows/centro.xml" --dir "$work/windows/HTEMP"
strip_date() { sed 's/fecha_exportacion="[^"]*"/fecha_exportacion=""/' "$1"; }
if cmp -s <(strip_date "$work/linux/ResultadoHorvalcentro.xml") \
          <(strip_date "$work/windows/ResultadoHorvalcentro.xml"); then
  echo "ResultadoHorvalcentro.xml: idéntico salvo fecha_exportacion" \
       "($(stat -c %s "$work/linux/ResultadoHorvalcentro.xml") bytes)"
else
  echo "ResultadoHorvalcentro.xml: DIFERENTE"
  status=1
fi
grep -o 'fecha_exportacion="[^"]*"' "$work/linux/ResultadoHorvalcentro.xml" "$work/windows/ResultadoHorvalcentro.xml" | head -2
exit $status
