#!/usr/bin/env bash
# Installs the Debian packages that cross-building Corvane for Windows and running it under Wine
# need: the mingw-w64 toolchain, zlib for mingw and Wine. The other libraries are built from
# Debian's source packages by scripts/windows-deps.sh, so this also adds the source entries of
# the archive the machine already uses. Does nothing when everything is present.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev
  wine wine64
  cmake ninja-build pkg-config dpkg-dev xz-utils zip unzip python3
  xvfb xauth xdotool
  libgtest-dev nlohmann-json3-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# Source entries beside every binary one, so that `apt-get source` finds the libraries.
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  for list in /etc/apt/sources.list.d/debian.sources; do
    [ -f "$list" ] || continue
    src="/etc/apt/sources.list.d/corvane-deb-src.sources"
    sed -e 's/^Types: deb$/Types: deb-src/' "$list" | "${sudo_cmd[@]}" tee "$src" >/dev/null
    need_update=1
  done
  if [ $need_update -eq 0 ] && [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/corvane-deb-src.list >/dev/null
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ]; then
  exit 0
fi
"${sudo_cmd[@]}" apt-get update
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
