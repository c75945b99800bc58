#!/bin/sh
# wine-display.sh PREFIX start | stop | run PROGRAM.exe [ARGUMENTS...]
# Windows programs with windows, under Wine on an X server of their own: the
# dialog's tests run the real TransHorvalPladuna.exe as a person would see it.
#   start  starts Xvfb on a free display (when Xvfb is installed), prepares the
#          Wine prefix PREFIX for windows without a window manager (Wine draws
#          the frames, Arial is Liberation Sans, Wine's own MS Sans Serif) and
#          starts its wineserver and desktop on that display;
#   stop   ends that wineserver and that Xvfb;
#   run    runs a program in PREFIX on that display (without one, when Xvfb
#          is missing: the program then says what it skips).
# The prefix is kept apart from the one of the other tests (wine-run.sh),
# whose desktop runs without a display.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)  # Wine takes only an absolute prefix
action=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=${THP_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG="${THP_WINE_LOCALE:-es_ES.UTF-8}" LC_ALL="${THP_WINE_LOCALE:-es_ES.UTF-8}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
state="$prefix.display"  # "DISPLAY PID" of the Xvfb started here

alive() {  # the recorded Xvfb still runs
  [ -f "$state" ] && read -r display pid <"$state" && kill -0 "$pid" 2>/dev/null
}

case "$action" in
start)
  if ! command -v Xvfb >/dev/null 2>&1; then
    rm -f "$state"
    echo "Xvfb no está instalado (paquete xvfb): las pruebas del diálogo se omiten"
    exit 0
  fi
  if ! alive; then
    wineserver -k 2>/dev/null || true  # a desktop left on a display that is gone
    n=91
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo ":$n $!" >"$state"
    tries=0
    until [ -e "/tmp/.X11-unix/X$n" ]; do
      tries=$((tries + 1))
      [ "$tries" -lt 100 ] || { echo "Xvfb no arranca en :$n" >&2; exit 1; }
      sleep 0.1
    done
  fi
  read -r display pid <"$state"
  export DISPLAY="$display"
  # A prefix made before Wine's 32-bit part was installed is made again.
  if [ "$(cat "$prefix/.thp-display-ready" 2>/dev/null)" != wine32 ]; then
    find "$prefix" -mindepth 1 -delete 2>/dev/null || true
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    echo wine32 >"$prefix/.thp-display-ready"
  fi
  # The settings, again at every start: a test killed half-way may have left
  # its own (another DPI, HTML Help disabled).
  cat >"$prefix/drive_c/thp-display.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060

[-HKEY_CURRENT_USER\Software\Wine\AppDefaults\TransHorvalPladuna.exe]
REG
  # One wineserver for the whole run, and the desktop on this display.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  "$wine" regedit /S 'C:\thp-display.reg' </dev/null >/dev/null 2>&1
  echo "Xvfb en $display, prefijo de Wine $prefix"
  ;;
stop)
  wineserver -k 2>/dev/null || true
  if alive; then kill "$pid"; fi
  rm -f "$state"
  ;;
run)
  if alive; then export DISPLAY="$display"; else unset DISPLAY; fi
  exec "$wine" "$@"
  ;;
*)
  echo "uso: wine-display.sh PREFIJO start|stop|run PROGRAMA..." >&2
  exit 64
  ;;
esac
