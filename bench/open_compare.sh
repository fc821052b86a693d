#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Opening a large book as the viewer does, next to `openssl enc -d -aes-256-ctr` decrypting the same file to a file.
#   bench/open_compare.sh [BUILD_DIR] [SIZE] [RUNS] [MODES]
# Defaults: build/release, 100M, 3 runs, "device memory". The book is the library simulator's bench book of that
# size (a real three-page PDF grown by an unreferenced filler stream), encrypted in the store's format by
# lorevane-bench; BOOK_PDF=path takes that PDF instead (a real long document). Each run times openssl, then opens
# the book once per mode, each in a process of its own (`lorevane-bench open --mode M`: device is the viewer's
# decrypting device, memory the whole book decrypted into a buffer, as the viewer did before), so that each peak
# RSS is that mode's alone, and after the first page drags the scroll bar to the last page and back (the UI
# thread's longest gaps while opening, scrolling down and scrolling back). Needs QT_QPA_PLATFORM=offscreen or a
# display. Prints "name: value" lines, then the medians side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
size=${2:-100M}
runs=${3:-3}
modes=${4:-device memory}
for tool in bench/lorevane-bench bench/offline/lorevane-open-bench tools/library-sim/lorevane-library-sim; do
  [ -x "$build/$tool" ] || { echo "build $(basename "$tool") first (cmake --build $build --target $(basename "$tool"))" >&2; exit 2; }
done

work=$(mktemp -d /tmp/lorevane-open.XXXXXX)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

if [ -n "${BOOK_PDF:-}" ]; then
  cp "$BOOK_PDF" "$work/book.pdf"
else
  "$build/tools/library-sim/lorevane-library-sim" --port 0 --books 1 --book-bytes "$size" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
  base=$(head -n1 "$work/sim.out")
  secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
  [ -n "$secret" ] || { echo "the simulator printed no address and secret" >&2; exit 1; }
  curl -fsS -H "X-Sim-Secret: $secret" -o "$work/book.pdf" "$base/__sim/book?code=BENCH0001"
  kill "$sim_pid"; sim_pid=
fi

keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$work/book.pdf" --out "$work/book.enc")
key=$(sed -n 's/^key: //p' <<<"$keys")
iv=$(sed -n 's/^iv: //p' <<<"$keys")
key_hex=$(base64 -d <<<"$key" | od -An -tx1 -v | tr -d ' \n')
iv_hex=$(base64 -d <<<"$iv" | od -An -tx1 -v | tr -d ' \n')
echo "book MiB: $(awk -v b="$(stat -c %s "$work/book.pdf")" 'BEGIN { printf "%.1f", b / 1048576 }')"

echo "file MiB: $(awk -v b="$(stat -c %s "$work/book.enc")" 'BEGIN { printf "%.1f", b / 1048576 }')"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
: >"$work/figures"
for run in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$work/time" \
    openssl enc -d -aes-256-ctr -nopad -K "$key_hex" -iv "$iv_hex" -in "$work/book.enc" -out "$work/book.ossl"
  read -r secs rss <"$work/time"
  rm -f "$work/book.ossl"
  ossl_ms=$(awk -v s="$secs" 'BEGIN { printf "%.0f", s * 1000 }')
  echo "run $run openssl decrypt ms: $ossl_ms"
  echo "run $run openssl peak RSS MiB: $(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')"
  echo "openssl_ms $ossl_ms" >>"$work/figures"
  for mode in $modes; do
    out=$("$build/bench/lorevane-bench" open --in "$work/book.enc" --key "$key" --iv "$iv" --mode "$mode" --runs 1 2>"$work/open.err") ||
      { cat "$work/open.err" >&2; exit 1; }
    first=$(sed -n 's/^first page ms: //p' <<<"$out")
    open_ms=$(sed -n 's/^run 1 open ms: //p' <<<"$out")
    pages=$(sed -n 's/^pages: //p' <<<"$out")
    peak=$(sed -n 's/^peak RSS MiB: //p' <<<"$out")
    [ -n "$first" ] || { echo "lorevane-bench open --mode $mode printed no first page" >&2; exit 1; }
    echo "run $run $mode open ms: $open_ms"
    echo "run $run $mode first page ms: $first"
    echo "run $run $mode pages: $pages"
    echo "run $run $mode peak RSS MiB: $peak"
    for gap in "max UI stall" "max UI stall while scrolling" "max UI stall while scrolling back"; do
      echo "run $run $mode $gap ms: $(sed -n "s/^run 1 $gap ms: //p" <<<"$out")"
    done
    echo "run $run $mode first page / openssl: $(awk -v a="$first" -v b="$ossl_ms" 'BEGIN { printf "%.2f", a / b }')"
    echo "${mode}_first $first" >>"$work/figures"
    echo "${mode}_rss $peak" >>"$work/figures"
    echo "${mode}_ratio $(awk -v a="$first" -v b="$ossl_ms" 'BEGIN { printf "%.3f", a / b }')" >>"$work/figures"
  done
done

pick() { awk -v k="$1" '$1 == k { print $2 }' "$work/figures" | median; }
echo "median openssl decrypt ms: $(pick openssl_ms)"
for mode in $modes; do
  echo "median $mode first page ms: $(pick "${mode}_first")"
  echo "median $mode first page / openssl: $(pick "${mode}_ratio")"
  echo "max $mode peak RSS MiB: $(awk -v k="${mode}_rss" '$1 == k { print $2 }' "$work/figures" | sort -g | tail -n1)"
done
