#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12,
# where it is missing: the mingw-w64 cross compiler (POSIX threads), Wine
# (64-bit), GoogleTest's sources, the tools that build libxml2 from Debian's
# source package, and for the dialog's tests an X server (Xvfb), the fonts the
# dialog asks for (Wine's MS Sans Serif, Liberation Sans for Arial) and
# Free Pascal's CHM compiler (chmcmd) for a test help file. Runs as root, or
# through sudo when available.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config googletest locales
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  make autoconf automake libtool dpkg-dev xz-utils
  xvfb fonts-wine fonts-liberation fp-utils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# Wine takes the user's locale from LANG and LC_ALL: the Spanish one must exist.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  as_root sed -i 's/^# *\(es_ES.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
