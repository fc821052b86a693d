#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The reader's first page next to `pdftoppm -f 1 -l 1 -r 96` (poppler-utils) and `mutool draw -r 96`
# (mupdf-tools) drawing page 1 of the same book, each timed as a whole process in the same run.
#   bench/first_page_compare.sh [BUILD_DIR] [RUNS] [PDF...]
# Defaults: build/release, 3 runs; the books are each PDF given, else the three longest manuals of Debian's
# r-doc-pdf package (refman 2,415 pages, R-exts, R-intro) and LilyPond's notation reference (lilypond-doc-pdf)
# when it is installed; SIM_BOOKS=1 adds the library simulator's bench books of 16M and 100M (three pages grown
# by a filler stream). Each book is encrypted in the store's format by lorevane-bench, with the index a download
# keeps beside it; the reader opens the encrypted file (decrypting it on the way), the other tools the plain PDF.
# Per run, each in a process of its own:
#   app-like   lorevane-open-bench --app-start: the program's start (the reader's engine warmed up on its thread,
#              a window shown), then the book asked for, with its kept index, to page 1 painted: "first page ms"
#              counts from the book asked for, "process ms" from the process's start;
#   ready      the same, the book asked for once the warm-up has ended (--engine-ready), as it has when the
#              program's own start (web engine, home page) takes longer than the warm-up;
#   cold       the same without the warm-up: the engine starts when the book is asked for;
#   no index   app-like, for a book stored without an index (the first opening passes over the file).
# Then RUNS openings in one process (app-like, kept index): the books a reader opens after the first.
# Needs QT_QPA_PLATFORM=offscreen or a display. Prints "name: value" lines per book, ending with the medians and
# their ratios to pdftoppm's and mutool's whole processes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
books=("$@")
# shellcheck source=compare_common.sh
. "$root/bench/compare_common.sh"
require_built "$build" bench/lorevane-bench bench/offline/lorevane-open-bench
for tool in pdftoppm mutool pdfinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install poppler-utils mupdf-tools)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/lorevane-first-page.XXXXXX)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

sim_book() { # SIZE: the simulator's bench book of that size, into $work/sim-SIZE.pdf
  require_built "$build" tools/library-sim/lorevane-library-sim
  "$build/tools/library-sim/lorevane-library-sim" --port 0 --books 1 --book-bytes "$1" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
  local base secret
  base=$(head -n1 "$work/sim.out")
  secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
  [ -n "$secret" ] || { echo "the simulator printed no address and secret" >&2; exit 1; }
  curl -fsS -H "X-Sim-Secret: $secret" -o "$work/sim-$1.pdf" "$base/__sim/book?code=BENCH0001"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
}

if [ ${#books[@]} -eq 0 ]; then
  default_books
  if [ "${SIM_BOOKS:-0}" = 1 ]; then
    sim_book 16M; sim_book 100M
    books+=("$work/sim-16M.pdf" "$work/sim-100M.pdf")
  fi
fi

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# One fresh process of the open bench; appends "first page ms" and "process ms" (its start to page 1 painted).
fresh() { # NAME ARGS...
  local name=$1 start out
  shift
  start=$(date +%s%N)
  out=$("$build/bench/offline/lorevane-open-bench" "$@" --runs 1)
  sed -n 's/^run 1 first page ms: //p' <<<"$out" >>"$work/$name.first"
  awk -v s="$start" '/^run 1 first page at epoch ms: / { printf "%.1f\n", $NF - s / 1e6 }' <<<"$out" >>"$work/$name.process"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
list() { paste -sd' ' "$1"; }

for book in "${books[@]}"; do
  echo "book: $(basename "$book")"
  echo "book MiB: $(awk -v b="$(stat -L -c %s "$book")" 'BEGIN { printf "%.1f", b / 1048576 }')"
  echo "pages: $(pdfinfo "$book" 2>/dev/null | sed -n 's/^Pages: *//p')"
  keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$book" --out "$work/book.enc" --index "$work/book.idx")
  args=(--in "$work/book.enc" --key "$(sed -n 's/^key: //p' <<<"$keys")" --iv "$(sed -n 's/^iv: //p' <<<"$keys")")
  rm -f "$work"/*.first "$work"/*.process "$work"/*.ms
  for _ in $(seq "$runs"); do
    start=$(now_ms); pdftoppm -f 1 -l 1 -r 96 "$book" "$work/page"; echo $(( $(now_ms) - start )) >>"$work/pdftoppm.ms"
    start=$(now_ms); mutool draw -q -r 96 -o "$work/page.png" "$book" 1; echo $(( $(now_ms) - start )) >>"$work/mutool.ms"
    fresh app "${args[@]}" --index "$work/book.idx" --app-start
    fresh ready "${args[@]}" --index "$work/book.idx" --app-start --engine-ready
    fresh cold "${args[@]}" --index "$work/book.idx"
    rm -f "$work/none.idx"
    fresh noindex "${args[@]}" --index "$work/none.idx" --app-start
  done
  "$build/bench/offline/lorevane-open-bench" "${args[@]}" --index "$work/book.idx" --app-start --runs "$runs" \
    >"$work/in-process.out"
  sed -n 's/^run [0-9]* first page ms: //p' "$work/in-process.out" >"$work/later.first"
  pdftoppm=$(median <"$work/pdftoppm.ms")
  mutool=$(median <"$work/mutool.ms")
  echo "pdftoppm process ms: $(list "$work/pdftoppm.ms")"
  echo "mutool process ms: $(list "$work/mutool.ms")"
  echo "app-like first page ms (fresh process, kept index): $(list "$work/app.first")"
  echo "app-like process start to first page ms: $(list "$work/app.process")"
  echo "engine ready first page ms (fresh process, kept index): $(list "$work/ready.first")"
  echo "engine ready process start to first page ms: $(list "$work/ready.process")"
  echo "cold first page ms (fresh process, no warm-up): $(list "$work/cold.first")"
  echo "cold process start to first page ms: $(list "$work/cold.process")"
  echo "no index first page ms (fresh process, app-like): $(list "$work/noindex.first")"
  echo "later books in one process first page ms: $(list "$work/later.first")"
  echo "peak RSS MiB (one process): $(sed -n 's/^peak RSS MiB: //p' "$work/in-process.out")"
  app=$(median <"$work/app.first"); cold=$(median <"$work/cold.first"); noindex=$(median <"$work/noindex.first")
  later=$(median <"$work/later.first")
  echo "median pdftoppm ms: $pdftoppm"
  echo "median mutool ms: $mutool"
  echo "median app-like first page ms: $app"
  echo "app-like / pdftoppm: $(ratio "$app" "$pdftoppm") (goal 0.5)"
  echo "app-like / mutool: $(ratio "$app" "$mutool") (goal 1.0)"
  ready=$(median <"$work/ready.first")
  echo "median engine ready first page ms: $ready"
  echo "engine ready / pdftoppm: $(ratio "$ready" "$pdftoppm") (goal 0.5)"
  echo "engine ready / mutool: $(ratio "$ready" "$mutool") (goal 1.0)"
  echo "cold / pdftoppm: $(ratio "$cold" "$pdftoppm")"
  echo "cold / mutool: $(ratio "$cold" "$mutool")"
  echo "no index / pdftoppm: $(ratio "$noindex" "$pdftoppm") (goal 1.0)"
  echo "later books / pdftoppm: $(ratio "$later" "$pdftoppm")"
  echo "app-like process start to first page / pdftoppm: $(ratio "$(median <"$work/app.process")" "$pdftoppm")"
  echo "cold process start to first page / pdftoppm: $(ratio "$(median <"$work/cold.process")" "$pdftoppm")"
  rm -f "$work/book.enc" "$work"/*.idx* "$work"/page*
done
