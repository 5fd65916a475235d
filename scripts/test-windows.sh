#!/usr/bin/env bash
# Cross-builds Corvane's core, corvane-cli and every core test program for 64-bit Windows with
# mingw-w64 (warnings are errors, as on Linux), runs the tests under Wine, then checks that
# corvane-cli.exe writes the same bytes and the same JSON as the Linux build for a table of inputs.
# Installs what it needs (scripts/setup-windows.sh) and builds the libraries once, from Debian's
# source packages, into build-windows/prefix (scripts/windows-deps.sh). Everything lives under
# build-windows/, Wine's prefix too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CORVANE_JOBS:-6}
export CORVANE_JOBS=$jobs
./scripts/windows-deps.sh

root=$PWD/build-windows
build=$root/corvane
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCORVANE_WINDOWS_PREFIX="$root/prefix" \
  -DCORVANE_BUILD_GUI=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# A Wine prefix of the build's own, without the .NET and browser components Wine offers to fetch.
export WINEPREFIX=$root/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# The prefix's own server and services, ended when the run ends. They are started before the
# tests and kept: the services keep the output of the program that started them open, which would
# hold the first test program that starts them until the last Wine program has ended.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true # one that is running already stays
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1
fi
wine cmd /c exit >/dev/null 2>&1 || true

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900

# The Linux corvane-cli to compare with: the normal build's when it is there (CI has just made it),
# else one built on its own.
linux_cli=$PWD/build/src/cli/corvane-cli
if [ ! -x "$linux_cli" ]; then
  cmake -S . -B "$root/linux-cli" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_GUI=OFF \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/linux-cli" -j "$jobs" --target corvane-cli
  linux_cli=$root/linux-cli/src/cli/corvane-cli
fi
python3 scripts/compare-windows.py "$linux_cli" "$build/src/cli/corvane-cli.exe" "$root/compare"
