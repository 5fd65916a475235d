#!/usr/bin/env bash
# Installs what is missing, builds Corvane twice (normal, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test in both builds; then builds it once more as a
# Release build, whose optimiser warns of things the others do not see.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test

jobs=${CORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Warnings fail the build here, so none can creep in. The tests and benchmarks are turned on by
# name: ./scripts/run.sh may have configured build/ without them.
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCH=OFF \
    -DCORVANE_WERROR=ON
cmake -S . -B build-release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BUILD_TESTS=ON \
  -DCORVANE_BUILD_BENCH=ON
cmake --build build-release-check -j "$jobs"
