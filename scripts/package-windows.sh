#!/usr/bin/env bash
# Builds the Windows editor and corvane-cli with mingw-w64 against Qt's base module built for
# Windows (scripts/windows-qt.sh, once), gathers what a user needs beside them (the Qt and runtime
# DLLs, the platform and style plugins, README, Corvane's licence and the licences of what is
# bundled), checks the unpacked folder under Wine, and writes corvane-<version>-windows-x64.zip in
# the repository's folder. The first run builds Qt (several minutes); later runs take seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CORVANE_JOBS:-6}
export CORVANE_JOBS=$jobs
./scripts/windows-qt.sh

root=$PWD/build-windows
qt=$root/qt
build=$root/editor
version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=corvane-$version-windows-x64
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCORVANE_WINDOWS_PREFIX="$root/prefix" \
  -DCORVANE_WINDOWS_STATIC=OFF -DCORVANE_WINDOWS_QT="$qt" -DQT_HOST_PATH=/usr \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target corvane corvane-cli

stage=$root/package/$name
rm -rf "$root/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"
cp "$build/src/app/corvane.exe" "$build/src/cli/corvane-cli.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Every DLL the programs and plugins load that is not part of Windows, as windeployqt gathers them:
# from Qt's own folder and the toolchain's.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$gcc_dir" /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin)
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$stage/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        pending+=("$stage/$dll")
        break
      fi
    done
  done
done
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll

cp README.md "$stage/README.md"
cp LICENSE "$stage/LICENSE.txt"
src=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "qt6-base-*" | head -n 1)
for licence in LGPL-3.0-only GPL-2.0-only GPL-3.0-only Qt-GPL-exception-1.0; do
  cp "$src/LICENSES/$licence.txt" "$stage/licences/Qt-${licence#Qt-}.txt"
done
png=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "libpng1.6-*" | head -n 1)
zlib=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "zlib-*" | head -n 1)
json=$(find "$root/sources" -maxdepth 1 -mindepth 1 -type d -name "nlohmann-json3-*" | head -n 1)
cp "$png/LICENSE" "$stage/licences/libpng.txt"
sed -n '/Copyright/,/madler/p' "$zlib/README" >"$stage/licences/zlib.txt"
sed -n '1,/^$/p' "$zlib/contrib/minizip/zip.h" >"$stage/licences/minizip.txt"
cp "$json/LICENSE.MIT" "$stage/licences/nlohmann-json.txt"

# The unpacked folder works from anywhere: both programs start under Wine from another folder.
export WINEPREFIX=$root/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1
fi
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
check=$root/package/check
rm -rf "$check"
mkdir -p "$check"
cp -r "$stage" "$check/Corvane Ünpacked"
(cd "$root" && wine "$check/Corvane Ünpacked/corvane-cli.exe" --help | grep -q '^Usage: corvane-cli') ||
  { echo "package-windows: corvane-cli.exe does not start" >&2; exit 1; }
(cd "$root" && wine "$check/Corvane Ünpacked/corvane.exe" --help | grep -q '^Usage: corvane') ||
  { echo "package-windows: corvane.exe does not start" >&2; exit 1; }

# The editor opens a group, takes an edit in its hex view and saves it, on a virtual display; the
# group's folder and name are outside ASCII, and the path is typed with a backslash.
mkdir -p "$check/Gärten"
cp build-windows/compare/windows/*/TREES.DAT "$check/Gärten/GRÜN.DAT" 2>/dev/null ||
  python3 - "$check/Gärten/GRÜN.DAT" <<'PY'
import struct, sys
name, data = b"GROUP   ", bytes(range(40))
value = 0xF369A75B
for byte in bytes([7]) + name + data:
    value = (((value ^ byte) << 11) | ((value ^ byte) >> 21)) & 0xFFFFFFFF
open(sys.argv[1], "wb").write(struct.pack("<I8sI", 7, name, value) + b"\0" + struct.pack("<I", len(data)) + data)
PY
cat >"$check/edit.sh" <<'SH'
set -u
cd "$1"
group="Gärten/GRÜN.DAT"
before=$(md5sum <"$group")
wine "Corvane Ünpacked/corvane.exe" 'Gärten\GRÜN.DAT' >editor.log 2>&1 &
timeout 60 xdotool search --sync --name "GRÜN.DAT" >/dev/null || exit 1
# The keys go to the hex view (F6 from the tree), a few times over while the window settles.
for _ in 1 2 3; do
  sleep 4
  xdotool key F6
  sleep 1
  xdotool type 4142
  sleep 1
  xdotool key ctrl+s
  for _ in $(seq 1 10); do
    [ "$(md5sum <"$group")" != "$before" ] && break 2
    sleep 1
  done
done
xdotool key ctrl+q
sleep 2
od -An -tx1 -N 64 "$group" | tr -d '\n' | grep -q '41 42'
SH
# Wine's server, started above without a display, is ended first: it would keep every window off
# the virtual display.
stop_wine
xvfb-run -a -s "-screen 0 1280x900x24" bash "$check/edit.sh" "$check" ||
  { echo "package-windows: the editor did not save an edit of a group" >&2; exit 1; }

rm -f "$name.zip"
(cd "$root/package" && zip -qr9 "$OLDPWD/$name.zip" "$name")
echo "package-windows: wrote $name.zip"
