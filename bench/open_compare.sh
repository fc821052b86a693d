#!/usr/bin/env bash
# Opening a large book as the viewer does, next to `openssl enc -d -aes-256-ctr` decrypting the same file.
#   bench/open_compare.sh [BUILD_DIR] [SIZE] [RUNS]
# Defaults: build/release, 100M, 3 runs. The book is the library simulator's bench book of that size (a real
# three-page PDF grown by an unreferenced filler stream), encrypted in the store's format by lorevane-bench.
# Needs QT_QPA_PLATFORM=offscreen or a display. Prints "name: value" lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
size=${2:-100M}
runs=${3:-3}
for tool in bench/lorevane-bench bench/offline/lorevane-open-bench tools/library-sim/lorevane-library-sim; do
  [ -x "$build/$tool" ] || { echo "build $(basename "$tool") first (cmake --build $build --target $(basename "$tool"))" >&2; exit 2; }
done

work=$(mktemp -d /tmp/lorevane-open.XXXXXX)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$build/tools/library-sim/lorevane-library-sim" --port 0 --books 1 --book-bytes "$size" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 100); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
base=$(head -n1 "$work/sim.out")
secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
[ -n "$secret" ] || { echo "the simulator printed no address and secret" >&2; exit 1; }
curl -fsS -H "X-Sim-Secret: $secret" -o "$work/book.pdf" "$base/__sim/book?code=BENCH0001"
kill "$sim_pid"; sim_pid=

keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$work/book.pdf" --out "$work/book.enc")
key=$(sed -n 's/^key: //p' <<<"$keys")
iv=$(sed -n 's/^iv: //p' <<<"$keys")
key_hex=$(base64 -d <<<"$key" | od -An -tx1 -v | tr -d ' \n')
iv_hex=$(base64 -d <<<"$iv" | od -An -tx1 -v | tr -d ' \n')
echo "book MiB: $(awk -v b="$(stat -c %s "$work/book.pdf")" 'BEGIN { printf "%.1f", b / 1048576 }')"

for run in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$work/time" \
    openssl enc -d -aes-256-ctr -nopad -K "$key_hex" -iv "$iv_hex" -in "$work/book.enc" -out "$work/book.ossl"
  read -r secs rss <"$work/time"
  echo "run $run openssl decrypt ms: $(awk -v s="$secs" 'BEGIN { printf "%.0f", s * 1000 }')"
  echo "run $run openssl peak RSS MiB: $(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')"
  rm -f "$work/book.ossl"
done
"$build/bench/lorevane-bench" open --in "$work/book.enc" --key "$key" --iv "$iv" --runs "$runs"
