#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The reader on long books: reopening at a remembered page beside a first opening at page 1, and a search of the
# whole book from the find bar.
#   bench/reader_compare.sh [BUILD_DIR] [RUNS] [PDF...]
# Defaults: build/release, 3 runs; the books are each PDF given, else two manuals of Debian's r-doc-pdf package:
# the reference manual (2,415 pages) and "Writing R Extensions" (236 pages). Each book is encrypted in the store's format and opened through lorevane-open-bench as the viewer
# opens it: at page 1, then at a page four fifths of the way in (as a book read before opens), then at page 1
# searching for SEARCH (default "function"), then at the page four fifths in searching from there. Needs QT_QPA_PLATFORM=offscreen or a display. Prints "name: value"
# lines per book, ending with the medians; goals: reopening / first opening at most 1.5, first match at most
# 1000 ms, the UI thread's longest gap while searching at most 50 ms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
books=("$@")
query=${SEARCH:-function}
# shellcheck source=compare_common.sh
. "$root/bench/compare_common.sh"
require_built "$build" bench/lorevane-bench bench/offline/lorevane-open-bench

work=$(mktemp -d /tmp/lorevane-reader.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ ${#books[@]} -eq 0 ]; then
  manual=/usr/share/doc/r-doc-pdf/manual/refman.pdf
  [ -r "$manual" ] || { echo "$manual is missing (apt-get install r-doc-pdf), or name the books to use" >&2; exit 2; }
  books=("$manual" /usr/share/doc/r-doc-pdf/manual/R-exts.pdf)
fi

figure() { sed -n "s/^run [0-9]* $1: //p" "$2" | median; }

for book in "${books[@]}"; do
  pages=$(pdfinfo "$book" 2>/dev/null | sed -n 's/^Pages: *//p')
  echo "book: $(basename "$book")"
  echo "pages: $pages"
  keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$book" --out "$work/book.enc")
  key=$(sed -n 's/^key: //p' <<<"$keys")
  iv=$(sed -n 's/^iv: //p' <<<"$keys")
  open=("$build/bench/offline/lorevane-open-bench" --in "$work/book.enc" --key "$key" --iv "$iv" --runs "$runs")
  "${open[@]}" >"$work/first.out"
  later=$(( pages * 4 / 5 ))
  "${open[@]}" --start-page "$later" >"$work/again.out"
  "${open[@]}" --search "$query" >"$work/search.out"
  "${open[@]}" --start-page "$later" --search "$query" >"$work/search-later.out"
  first=$(figure "first page ms" "$work/first.out")
  again=$(figure "first page ms" "$work/again.out")
  echo "first opening, page 1 ms: $(sed -n 's/^run [0-9]* first page ms: //p' "$work/first.out" | paste -sd' ')"
  echo "reopening at page $later ms: $(sed -n 's/^run [0-9]* first page ms: //p' "$work/again.out" | paste -sd' ')"
  echo "reopening / first opening: $(awk -v a="$again" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
  echo "search: $query"
  for name in "first match ms" "search all ms" "matches" "max UI stall while searching ms" "max UI work while searching ms"; do
    echo "$name: $(sed -n "s/^run [0-9]* $name: //p" "$work/search.out" | paste -sd' ')"
  done
  echo "peak RSS MiB: $(sed -n 's/^peak RSS MiB: //p' "$work/search.out")"
  for name in "first match ms" "max UI stall while searching ms"; do
    echo "from page $later, $name: $(sed -n "s/^run [0-9]* $name: //p" "$work/search-later.out" | paste -sd' ')"
  done
  rm -f "$work/book.enc"
done
