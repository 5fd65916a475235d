#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts the editor, with an optional file to open.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target corvane
exec ./build/src/app/corvane "$@"
