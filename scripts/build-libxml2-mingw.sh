#!/usr/bin/env bash
# Builds libxml2 as a static library for 32-bit Windows (mingw-w64 i686) from
# Debian's own source package, once per build tree: scripts/build-libxml2-mingw.sh
# BUILD_DIR installs it into BUILD_DIR/libxml2 and does nothing when it is
# already there for that host. The source comes through apt with a source list of its own
# inside BUILD_DIR, so the machine's package lists are never touched.
set -euo pipefail
build=$(mkdir -p "$1" && cd "$1" && pwd)
base="$build/libxml2"
prefix="$base/install"
host=i686-w64-mingw32
if [ -f "$prefix/lib/libxml2.a" ] && [ "$(cat "$prefix/host" 2>/dev/null)" = "$host" ]; then
  exit 0
fi

started=$(date +%s)
rm -rf "$base"
mkdir -p "$base/apt/sources" "$base/apt/lists/partial" "$base/apt/archives/partial" "$base/source"

# Debian's own list, for sources instead of packages.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$list" >"$base/apt/sources/$(basename "$list")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$base/apt/sources/classic.list"
fi
apt_options=(-o "Dir::Etc::SourceList=$base/apt/sources/classic.list"
             -o "Dir::Etc::SourceParts=$base/apt/sources"
             -o "Dir::State::Lists=$base/apt/lists"
             -o "Dir::Cache::Archives=$base/apt/archives"
             -o "APT::Sandbox::User=root")
touch "$base/apt/sources/classic.list"
apt-get "${apt_options[@]}" -qq update
(cd "$base/source" && apt-get "${apt_options[@]}" -qq source libxml2 >/dev/null)
source_dir=$(find "$base/source" -maxdepth 1 -mindepth 1 -type d -name 'libxml2-*' | head -n 1)
echo "libxml2 para Windows: $(basename "$source_dir")"

# Debian's patches touch Makefile.am: keep make from running automake again.
find "$source_dir" -name 'aclocal.m4' -exec touch {} +
find "$source_dir" -name 'configure' -exec touch {} +
find "$source_dir" -name 'Makefile.in' -exec touch {} +
find "$source_dir" -name 'config.h.in' -exec touch {} +

mkdir -p "$base/build"
cd "$base/build"
"$source_dir/configure" --host="$host" --prefix="$prefix" --disable-shared --enable-static \
  --without-python --without-zlib --without-lzma --without-iconv --without-icu \
  --without-http --without-ftp --without-debug --without-docbook \
  CFLAGS="-O2" >"$base/configure.log" 2>&1 || { tail -n 40 "$base/configure.log"; exit 1; }
make -j "${THP_JOBS:-2}" libxml2.la >"$base/make.log" 2>&1 || { tail -n 40 "$base/make.log"; exit 1; }
make install-libLTLIBRARIES install-pkgconfigDATA >>"$base/make.log" 2>&1
make -C include install >>"$base/make.log" 2>&1 || { tail -n 40 "$base/make.log"; exit 1; }
echo "$host" >"$prefix/host"
rm -rf "$base/build" "$base/apt/archives" "$source_dir"
echo "libxml2 para Windows en $prefix ($(( $(date +%s) - started )) s)"
