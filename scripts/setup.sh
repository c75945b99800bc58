#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, where it is missing:
# among them Free Pascal's CHM compiler (chmcmd) for the help file, libchm's
# tools to read it back, and AT-SPI with its Python bindings and a session bus
# for the dialog's accessibility test.
# Runs as root, or through sudo when available.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libxml2-dev libgtest-dev libgmock-dev googletest nlohmann-json3-dev
  libxml2-utils python3 python3-dbfread
  fp-compiler fp-units-db fp-units-fcl
  locales libc-l10n
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-liberation
  libxcb1-dev libxcb-xtest0-dev xvfb xchm
  fp-utils libchm-bin
  at-spi2-core python3-pyatspi dbus-daemon
  clang libclang-rt-14-dev
)

source "$(dirname "$0")/install-lib.sh"
install_missing "${packages[@]}"
ensure_spanish_locale
