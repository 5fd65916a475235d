#!/usr/bin/env bash
# Builds Qt's base module (Core, Gui, Widgets, the Windows platform plugin and the styles) for
# 64-bit Windows with mingw-w64 from Debian's source package of the same Qt version as the host's,
# whose tools (moc, rcc, uic) the build uses, into build-windows/qt. Built once: a second run finds
# the stamp and returns at once.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/windows-deps.sh

root=$PWD/build-windows
prefix=$root/qt
jobs=${CORVANE_JOBS:-6}
stamp=$prefix/.built-qtbase
if [ -f "$stamp" ]; then
  exit 0
fi
mkdir -p "$root/sources"
src=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "qt6-base-*" | head -n 1)
if [ -z "$src" ]; then
  (cd "$root/sources" && apt-get source --download-only qt6-base >/dev/null 2>&1 &&
    dpkg-source --no-check -x "$(ls -1 qt6-base_*.dsc | head -n 1)" >/dev/null)
  src=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "qt6-base-*" | head -n 1)
fi
[ -n "$src" ] || { echo "windows-qt: no source of qt6-base" >&2; exit 1; }

# Debian's source leaves out the tablet headers (their licence allows no changes), so Qt is built
# without tablet events, which the editor does not use.
build=$root/deps/qtbase
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
mkdir -p "$build"
echo "windows-qt: configuring qtbase (log in $build/configure.log)"
(cd "$build" && "$src/configure" -prefix "$prefix" -release -shared -xplatform win32-g++ \
  -qt-host-path /usr -nomake examples -nomake tests -no-dbus -no-icu -opengl desktop \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -no-feature-sql -no-feature-network \
  -no-feature-testlib -no-feature-printsupport -no-feature-concurrent -no-feature-xml -no-feature-zstd \
  -no-feature-tabletevent \
  -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_WINDOWS_PREFIX="$root/prefix" \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCORVANE_WINDOWS_STATIC=OFF -DFEATURE_tabletevent=OFF >"$build/configure.log" 2>&1) ||
  { tail -40 "$build/configure.log" >&2; exit 1; }
echo "windows-qt: building qtbase with $jobs jobs (log in $build/build.log)"
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log" >&2; exit 1; }
cmake --install "$build" >"$build/install.log" 2>&1 || { tail -20 "$build/install.log" >&2; exit 1; }
touch "$stamp"
