#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on Debian 12,
# where it is missing: the mingw-w64 cross compiler for 32-bit Windows (POSIX
# threads), Wine with its 32-bit part (Debian's i386 architecture is added
# for it), GoogleTest's sources, the tools that build libxml2 from Debian's
# source package, and for the dialog's tests an X server (Xvfb), the fonts the
# dialog asks for (Wine's MS Sans Serif, Liberation Sans for Arial) and
# Free Pascal's CHM compiler (chmcmd) for the help file PLADUNA.chm, with
# libchm's tools to read it back. Runs as root, or through sudo when available.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config googletest locales
  g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 wine32:i386
  make autoconf automake libtool dpkg-dev xz-utils
  xvfb fonts-wine fonts-liberation fp-utils libchm-bin python3
)

source "$(dirname "$0")/install-lib.sh"
# wine32 comes from Debian's i386 architecture. A Wine prefix made before it
# is installed stops working afterwards (every program exits with 53): the
# prefixes of the build trees are made only after this script has run.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  force_update=1
fi
install_missing "${packages[@]}"
ensure_spanish_locale
