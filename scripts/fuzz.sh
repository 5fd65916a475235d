#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) in build-fuzz, and runs each for SECONDS (default 60), as many at
# once as the machine has cores. Fails when a target crashes or breaks one of its properties: the
# input is saved under fuzz/findings/<target>/ and the report with its stack is printed.
#
#   ./scripts/fuzz.sh [SECONDS] [TARGET...]     (TARGET: a folder name under fuzz/corpus/)
#
# FUZZ_JOBS sets how many targets run at once. What each target found that is new stays in
# build-fuzz/fuzz-corpus/<target>/ and seeds its next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi
wanted=("$@")

./scripts/setup.sh test fuzz

build=build-fuzz
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ=ON -DCORVANE_BUILD_GUI=OFF -DCORVANE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target corvane_fuzz_targets

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

logs=$build/fuzz-logs
mkdir -p "$logs"

# One target: name, program, dictionary (or -), longest input. Writes its exit status to a file.
run_target() {
  local name=$1 program=$2 dict=$3 max_len=$4
  local work=$build/fuzz-corpus/$name findings=$PWD/fuzz/findings/$name
  mkdir -p "$work" "$findings" "fuzz/corpus/$name"
  local args=(-max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$dict" != - ] && args+=(-dict="$dict")
  local status=0
  "$program" "${args[@]}" "$work" "fuzz/corpus/$name" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
}

names=()
running=0
while IFS=$'\t' read -r name program dict max_len; do
  [ -n "$name" ] || continue
  if [ ${#wanted[@]} -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
    continue
  fi
  names+=("$name")
  rm -f "$logs/$name.status"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing $name for ${seconds}s"
  run_target "$name" "$program" "$dict" "$max_len" &
  running=$((running + 1))
done <"$build/fuzz/targets.tsv"
wait || true

if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz target named ${wanted[*]}" >&2
  exit 2
fi

failed=()
for name in "${names[@]}"; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "?")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
  if [ "$status" = 0 ]; then
    printf '%-16s ok, %s inputs\n' "$name" "${runs:-?}"
  else
    printf '%-16s FAILED (exit %s)\n' "$name" "$status"
    failed+=("$name")
  fi
done

for name in "${failed[@]}"; do
  echo
  echo "======== $name: $logs/$name.log"
  # The report: from the first sanitizer, libFuzzer or property message to the end of the log.
  awk '/^==[0-9]+==|ERROR: libFuzzer|runtime error:|^==== fuzz property broken|^ALARM:|^MS: / { on = 1 } on' \
    "$logs/$name.log" | head -n 200
  grep -h 'Test unit written to' "$logs/$name.log" | sed 's/.*Test unit written to/saved:/' || true
done

[ ${#failed[@]} -eq 0 ]
