#!/usr/bin/env bash
# Builds the libraries that Corvane links for Windows from Debian's source packages, with the
# mingw-w64 toolchain, into build-windows/prefix: libpng, minizip (from zlib's source),
# nlohmann-json and GoogleTest (from the sources that libgtest-dev installs). zlib itself comes
# from libz-mingw-w64-dev. What is built once is kept: a library whose stamp is in the prefix is
# not built again.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-windows.sh

root=$PWD/build-windows
prefix=$root/prefix
sources=$root/sources
jobs=${CORVANE_JOBS:-6}
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$sources"

# Configures, builds and installs a CMake project for Windows; its output goes to a log that is
# shown when a step fails.
cross_cmake() {
  local src=$1 build=$2; shift 2
  mkdir -p "$build"
  { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
    cmake --build "$build" -j "$jobs" && cmake --install "$build"; } >"$build/log" 2>&1 ||
    { tail -40 "$build/log" >&2; exit 1; }
}

# The unpacked tree of a Debian source package, fetched once.
debian_source() {
  local package=$1
  local dir
  dir=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "${package}-*" | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$sources" && apt-get source --download-only "$package" >/dev/null 2>&1 &&
      dpkg-source --no-check -x "$(ls -1 "${package}"_*.dsc | head -n 1)" >/dev/null)
    dir=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "${package}-*" | head -n 1)
  fi
  [ -n "$dir" ] || { echo "windows-deps: no source of $package" >&2; exit 1; }
  echo "$dir"
}

stamp() { [ -f "$prefix/.built-$1" ]; }
done_stamp() { touch "$prefix/.built-$1"; }

if ! stamp nlohmann-json; then
  echo "windows-deps: nlohmann-json"
  src=$(debian_source nlohmann-json3)
  cross_cmake "$src" "$root/deps/nlohmann-json" -DJSON_BuildTests=OFF -DJSON_Install=ON
  done_stamp nlohmann-json
fi

if ! stamp libpng; then
  echo "windows-deps: libpng"
  src=$(debian_source libpng1.6)
  cross_cmake "$src" "$root/deps/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  done_stamp libpng
fi

if ! stamp minizip; then
  echo "windows-deps: minizip"
  src=$(debian_source zlib)
  build=$root/deps/minizip
  mkdir -p "$build" "$prefix/include/minizip"
  objects=()
  for file in ioapi zip unzip iowin32; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$src/contrib/minizip/$file.c" -I"$src/contrib/minizip" \
      -o "$build/$file.o" -w
    objects+=("$build/$file.o")
  done
  rm -f "$prefix/lib/libminizip.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libminizip.a" "${objects[@]}"
  cp "$src"/contrib/minizip/{ioapi,zip,unzip,iowin32,crypt}.h "$prefix/include/minizip/"
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: minizip
Description: zip and unzip on top of zlib
Version: 1.2.13
Libs: -L\${libdir} -lminizip -lz
Cflags: -I\${includedir}/minizip
PC
  done_stamp minizip
fi

if ! stamp googletest; then
  echo "windows-deps: googletest"
  cross_cmake /usr/src/googletest "$root/deps/googletest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  done_stamp googletest
fi
