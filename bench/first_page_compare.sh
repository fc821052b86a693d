#!/usr/bin/env bash
# The reader's first page next to `pdftoppm -f 1 -l 1 -r 96` (poppler-utils) drawing page 1 of the same book.
#   bench/first_page_compare.sh [BUILD_DIR] [RUNS] [PDF...]
# Defaults: build/release, 3 runs; the books are each PDF given, else the long reference manual of Debian's
# r-doc-pdf package (2,415 letter pages), then the library simulator's bench books of 16M and 100M (three pages
# grown by a filler stream). Each book is encrypted in the store's format by lorevane-bench; the reader opens the
# encrypted file (decrypting it on the way), pdftoppm the plain PDF (the same bytes the decryption yields), timed
# as a whole process. The reader opens each book twice over: with the index a download keeps beside the book (how
# a reader meets it), then without one (a book stored by a version that kept none: the first opening passes over
# the file). Needs QT_QPA_PLATFORM=offscreen or a display. Prints "name: value" lines per book, ending with the
# medians and their ratios (the goal is at most 1.0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
books=("$@")
# shellcheck source=compare_common.sh
. "$root/bench/compare_common.sh"
require_built "$build" bench/lorevane-bench bench/offline/lorevane-open-bench tools/library-sim/lorevane-library-sim
command -v pdftoppm >/dev/null || { echo "pdftoppm is missing (apt-get install poppler-utils)" >&2; exit 2; }

work=$(mktemp -d /tmp/lorevane-first-page.XXXXXX)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

if [ ${#books[@]} -eq 0 ]; then
  manual=/usr/share/doc/r-doc-pdf/manual/refman.pdf
  [ -r "$manual" ] || { echo "$manual is missing (apt-get install r-doc-pdf), or name the books to use" >&2; exit 2; }
  books=("$manual")
  "$build/tools/library-sim/lorevane-library-sim" --port 0 --books 1 --book-bytes 16M >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
  base=$(head -n1 "$work/sim.out")
  secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
  [ -n "$secret" ] || { echo "the simulator printed no address and secret" >&2; exit 1; }
  curl -fsS -H "X-Sim-Secret: $secret" -o "$work/sim-16M.pdf" "$base/__sim/book?code=BENCH0001"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
  "$build/tools/library-sim/lorevane-library-sim" --port 0 --books 1 --book-bytes 100M >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
  base=$(head -n1 "$work/sim.out")
  secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
  curl -fsS -H "X-Sim-Secret: $secret" -o "$work/sim-100M.pdf" "$base/__sim/book?code=BENCH0001"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
  books+=("$work/sim-16M.pdf" "$work/sim-100M.pdf")
fi


for book in "${books[@]}"; do
  echo "book: $(basename "$book")"
  echo "book MiB: $(awk -v b="$(stat -L -c %s "$book")" 'BEGIN { printf "%.1f", b / 1048576 }')"
  echo "pages: $(pdfinfo "$book" 2>/dev/null | sed -n 's/^Pages: *//p')"
  keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$book" --out "$work/book.enc" --index "$work/book.idx")
  key=$(sed -n 's/^key: //p' <<<"$keys")
  iv=$(sed -n 's/^iv: //p' <<<"$keys")
  : >"$work/pdftoppm.ms"
  for run in $(seq "$runs"); do
    start=$(date +%s%N)
    pdftoppm -f 1 -l 1 -r 96 "$book" "$work/page"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "run $run pdftoppm ms: $ms"
    echo "$ms" >>"$work/pdftoppm.ms"
  done
  "$build/bench/offline/lorevane-open-bench" --in "$work/book.enc" --key "$key" --iv "$iv" --runs "$runs" \
    --index "$work/book.idx" | tee "$work/open.out"
  echo "without a kept index:"
  "$build/bench/offline/lorevane-open-bench" --in "$work/book.enc" --key "$key" --iv "$iv" --runs "$runs" \
    | sed 's/^/no index /' | tee "$work/open-no-index.out"
  ours=$(sed -n 's/^run [0-9]* first page ms: //p' "$work/open.out" | median)
  passing=$(sed -n 's/^no index run [0-9]* first page ms: //p' "$work/open-no-index.out" | median)
  theirs=$(median <"$work/pdftoppm.ms")
  echo "median first page ms: $ours"
  echo "median first page ms without a kept index: $passing"
  echo "median pdftoppm ms: $theirs"
  echo "first page / pdftoppm: $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
  echo "first page without a kept index / pdftoppm: $(awk -v a="$passing" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
  rm -f "$work/book.enc" "$work/book.idx" "$work"/page*
done
