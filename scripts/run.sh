#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts the editor, with an optional file to open.
# A first build here leaves out the tests and benchmarks, and the packages only they need; once
# ./scripts/test.sh has configured build/ with them, this builds the editor alone in it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh run
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF
fi
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target corvane
exec ./build/src/app/corvane "$@"
