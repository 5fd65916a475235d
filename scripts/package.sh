#!/usr/bin/env bash
# Installs what is missing, builds Corvane in release mode and makes its Debian package with
# CPack: ./corvane_<version>_<arch>.deb, which installs with `apt-get install ./corvane_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF
cmake --build build-package -j "$(nproc 2>/dev/null || echo 2)"
rm -f build-package/corvane_*.deb
(cd build-package && cpack -G DEB)
cp build-package/corvane_*.deb .
ls corvane_*.deb
