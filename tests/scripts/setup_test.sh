#!/usr/bin/env bash
# scripts/setup.sh run by a user who is not root, on a machine where every package is missing:
# without sudo it names the command to run as root and fails; with sudo it installs through it.
# The package tools, id and sudo are stand-ins that record what they were asked.
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

bin=$work/bin
mkdir "$bin"
for tool in bash env grep cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"           # nothing is installed
printf '#!/bin/sh\necho 1000\n' >"$bin/id"               # a normal user
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$bin/apt-get"
chmod +x "$bin"/dpkg-query "$bin"/id "$bin"/apt-get

# No sudo: the exact command for root, and failure before anything is run.
status=0
PATH=$bin "$setup" run >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "without sudo: exit status $status, not 1"
grep -q 'Run as root:' "$work/err" || fail "without sudo: no 'Run as root:' in: $(cat "$work/err")"
grep -qx '  apt-get update && apt-get install -y --no-install-recommends g++ cmake .* xvfb xauth' "$work/err" ||
  fail "without sudo: no apt-get command for the run packages in: $(cat "$work/err")"
grep -q 'libgtest-dev\|clang\|lintian' "$work/err" && fail "without sudo: run asks for more than it needs"
[ -e "$work/calls" ] && fail "without sudo: apt-get was run: $(cat "$work/calls")"

# An unknown task is a usage error.
status=0
PATH=$bin "$setup" tests >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "unknown task: exit status $status, not 2"

# With sudo: apt-get through it, for the packages of the tasks named.
printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\n' "$work" >"$bin/sudo"
chmod +x "$bin/sudo"
status=0
PATH=$bin "$setup" test >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "with sudo: exit status $status: $(cat "$work/err")"
grep -qx 'sudo apt-get update' "$work/calls" || fail "with sudo: no 'sudo apt-get update' in: $(cat "$work/calls")"
grep -qx 'sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends g++ .* libgtest-dev .*' \
  "$work/calls" || fail "with sudo: no install through sudo in: $(cat "$work/calls")"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "setup.sh: every case passed"
