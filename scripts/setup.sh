#!/usr/bin/env bash
# Installs the Debian packages that a task of Corvane needs, and nothing when they are all present,
# so it is safe to run every time.
#
#   ./scripts/setup.sh [TASK...]     TASK: run, test, bench, package, fuzz (default: all of them)
#
#   run      build and run the editor and corvane-cli (xvfb-run comes with xvfb)
#   test     run, and what the tests use: GoogleTest, the desktop file checkers, mandoc, xdotool
#   bench    run, and Google Benchmark
#   package  run, and what makes and checks the Debian package: dpkg-dev, lintian, hardening-check,
#            the AppStream and desktop entry checkers
#   fuzz     run, and clang with its sanitizer and libFuzzer runtimes
#
# As root it installs with apt-get; otherwise through sudo. Without sudo it prints the command to
# run as root and fails.
set -euo pipefail

run=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins
  libminizip-dev zlib1g-dev
  nlohmann-json3-dev
  libpng-dev libicu-dev
  libx11-dev
  fonts-dejavu-core fonts-noto-cjk
  xvfb xauth
)
test=(libgtest-dev libgmock-dev libbenchmark-dev xdotool desktop-file-utils appstream mandoc)
bench=(libbenchmark-dev)
package=(dpkg-dev file fakeroot lintian devscripts binutils appstream desktop-file-utils)
fuzz=(clang libclang-rt-14-dev)

tasks=("$@")
[ ${#tasks[@]} -eq 0 ] && tasks=(run test bench package fuzz)

packages=("${run[@]}")
for task in "${tasks[@]}"; do
  case $task in
    run) ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    package) packages+=("${package[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *)
      echo "usage: $0 [run|test|bench|package|fuzz]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "Installing them needs root, and sudo is not installed. Run as root:"
    echo
    echo "  apt-get update && ${install[*]}"
    echo
    echo "then run $0 again."
  } >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
