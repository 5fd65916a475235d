#!/usr/bin/env bash
# Installs what is missing, builds Corvane in release mode with Debian's build flags and makes its
# Debian package with CPack: ./corvane_<version>-<revision>_<arch>.deb, which installs with
# `apt-get install ./corvane_*.deb`. Then checks it as a distribution would: lintian (no error, no
# warning), the AppStream and desktop entry checks on its files, and hardening-check on every
# program in it.
#
# The package is reproducible: its dates are SOURCE_DATE_EPOCH, by default the time of the last
# commit (outside a git checkout, the date of the changelog's entry), so that two runs from the
# same sources give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh package

# safe.directory: root may build in a checkout that another user owns.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -c safe.directory="$PWD" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l data/debian/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"

# Debian's build flags with every hardening feature: stack protector, fortify, format checks,
# relro, bindnow and PIE.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# What the build wrote with another date (the resources' times that rcc embeds) is not rebuilt when
# only the date changes: a new date starts the build afresh.
if [ "$(cat build-package/source-date-epoch 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  rm -rf build-package
  mkdir build-package
  echo "$SOURCE_DATE_EPOCH" >build-package/source-date-epoch
fi

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build build-package -j "$(nproc 2>/dev/null || echo 2)"
rm -f build-package/corvane_*.deb
(cd build-package && cpack -G DEB)
rm -f corvane_*.deb
cp build-package/corvane_*.deb .
deb=$(ls corvane_*.deb)

echo "lintian $deb"
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
# The desktop entry and the metainfo as installed, with the icon and the files they name.
appstreamcli validate-tree --no-net "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
# Control flow protection is left out: Debian 12's C library start files lack its marking, so
# that no program linked on Debian 12 has it (hardening-check /usr/bin/ls fails it too).
for program in "$contents"/usr/bin/*; do
  hardening-check --nocfprotection "$program" | sed "s|$contents||"
done
echo "$deb"
