#!/bin/sh
# wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# Runs a Windows program of the build under Wine, in the Wine prefix PREFIX
# (created on first use), as a Spanish user with Wine's own messages off. A
# persistent wineserver is kept for the prefix: otherwise every program's
# wineserver would outlive it by seconds and hold its caller's output open.
# Started as "wine-run.sh PREFIX --start", it only prepares the prefix and
# starts its server.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# THP_WINE_LOCALE chooses another locale (C.UTF-8 gives Wine an English user).
export LANG="${THP_WINE_LOCALE:-es_ES.UTF-8}" LC_ALL="${THP_WINE_LOCALE:-es_ES.UTF-8}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64

mkdir -p "$prefix"
(
  flock 9
  # A prefix made before Wine's 32-bit part was installed cannot run the
  # 32-bit programs: it is made again.
  if [ "$(cat "$prefix/.thp-ready" 2>/dev/null)" != wine32 ]; then
    find "$prefix" -mindepth 1 -delete 2>/dev/null || true
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
    echo wine32 >"$prefix/.thp-ready"
  fi
  # Starts the prefix's server unless it runs (it stops a minute after its last
  # program), and with it Wine's own background programs: started by a test
  # program instead, they would hold its caller's output open.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
[ "${1:-}" = --start ] && exit 0
exec "$wine" "$@"
