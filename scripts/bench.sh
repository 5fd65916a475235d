#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh bench
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_GUI=ON -DCORVANE_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)"
# Only the programs: the folders beside them (bench_*_autogen) are executable too.
for b in build-release/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$b" "$@"
  fi
done
