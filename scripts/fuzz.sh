#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the fuzz targets and runs each in turn, one at a time, starting from its seed corpus.
#   scripts/fuzz.sh [--fast] [seconds-per-target] [runs-per-target] [target ...]
# seconds: -max_total_time (default 60); runs: -runs, 0 for no limit (default 0). A target stops at whichever
# limit it reaches first. By default the targets run under the address and undefined-behaviour sanitizers (fuzz
# preset). --fast runs them under the undefined-behaviour sanitizer alone (fuzz-ub preset, several times the
# executions per second, for long runs) and then replays every input the run kept once under the address
# sanitizer. New inputs collect in build/fuzz/corpus/<target> (the seeds in fuzz/corpus stay as they are); a
# crashing input is kept in build/fuzz/artifacts/<target>/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fast=0
if [ "${1:-}" = "--fast" ]; then
  fast=1
  shift
fi
seconds=${1:-60}
runs=${2:-0}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(borrow_list downloaded_books jwt_decode deep_link address_rules start_url book_decrypt)
fi

cmake --preset fuzz -S "$root" >/dev/null
cmake --build --preset fuzz
build="$root/build/fuzz"
runner="$build"
if [ "$fast" -eq 1 ]; then
  cmake --preset fuzz-ub -S "$root" >/dev/null
  cmake --build --preset fuzz-ub
  runner="$root/build/fuzz-ub"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

status=0
printf '%-18s %14s %9s %10s  %s\n' target executions seconds exec/s result
for target in "${targets[@]}"; do
  work="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  log="$build/fuzz_$target.log"
  runs_arg=()
  [ "$runs" -gt 0 ] && runs_arg=(-runs="$runs")
  start=$(date +%s)
  set +e
  "$runner/fuzz/fuzz_$target" -max_total_time="$seconds" "${runs_arg[@]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  result=clean
  if [ "$rc" -ne 0 ]; then
    result="FAILED (exit $rc, see $log)"
    status=1
  elif [ "$fast" -eq 1 ]; then
    # -runs=0: each input of the kept corpus once, under the address sanitizer.
    replay_log="$build/replay_$target.log"
    if "$build/fuzz/fuzz_$target" -runs=0 -artifact_prefix="$artifacts/" "$work" >"$replay_log" 2>&1; then
      result="clean, $(find "$work" -type f | wc -l) kept inputs clean under address"
    else
      result="FAILED under address (see $replay_log)"
      status=1
    fi
  fi
  printf '%-18s %14s %9s %10s  %s\n' "$target" "${execs:-?}" "$elapsed" "${speed:-?}" "$result"
done
exit $status
