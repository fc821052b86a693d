#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The reader's engine (Poppler, behind the reader's engine interface) on real books, with `pdftoppm -f 1 -l 1 -r 96`
# (poppler-utils) and `mutool draw -r 96` (mupdf-tools) drawing page 1 of the same book in the same run, and
# mutool's outline and links as the reference for the counts. (The measurement that chose the engine compared Qt
# PDF with it the same way: docs/PERFORMANCE.md, "Choosing the reader's engine".)
#   bench/engine_compare.sh [BUILD_DIR] [RUNS] [PDF...]
# Defaults: build/release, 3 runs; the books are each PDF given, else the three longest manuals of Debian's
# r-doc-pdf package (refman 2,415 pages, R-exts, R-intro) and LilyPond's notation reference (lilypond-doc-pdf,
# 930 pages of music) when it is installed. Each book is encrypted in the store's format with its index kept, as
# a download leaves it; lorevane-engine-bench reads it through the decrypting device. Per book:
# page 1 as a whole process (as pdftoppm and mutool are timed) and within one (the median of RUNS), a drag
# through the first DRAG_PAGES pages (default 300), find (SEARCH, default "function") from four fifths in and over
# the whole book (a pass that passes SEARCH_BUDGET_S seconds, default 120, is cut and estimated), the outline and
# links counted and compared with mutool's (a list of differences in the output directory); and for the first
# book REOPEN openings (default 40) for memory, in an engine that has done nothing yet ("cold") and in one warmed
# up as the program warms it up as it starts ("warm"). Needs QT_QPA_PLATFORM=offscreen or a display. Prints
# "name: value" lines; OUT (default a temporary directory, removed) keeps the raw outputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
books=("$@")
drag_pages=${DRAG_PAGES:-300}
query=${SEARCH:-function}
budget=${SEARCH_BUDGET_S:-120}
reopen=${REOPEN:-40}
# shellcheck source=compare_common.sh
. "$root/bench/compare_common.sh"
require_built "$build" bench/lorevane-bench bench/offline/lorevane-engine-bench
for tool in pdftoppm mutool pdfinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install poppler-utils mupdf-tools)" >&2; exit 2; }
done

if [ -n "${OUT:-}" ]; then
  work=$OUT
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/lorevane-engines.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

if [ ${#books[@]} -eq 0 ]; then
  default_books
fi

# mutool's view of a book's links, in the bench's dump format: "link<TAB>page<TAB>target page or address".
cat >"$work/links.js" <<'EOF'
var doc = new Document(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); i++) {
  var links = doc.loadPage(i).getLinks();
  for (var j = 0; j < links.length; j++) {
    var uri = links[j].uri;
    var m = /^#page=(\d+)/.exec(uri);
    if (m) print("link\t" + (i + 1) + "\t" + m[1]);
    else if (uri.charAt(0) == "#") print("link\t" + (i + 1) + "\t" + (doc.resolveLink(uri).page + 1));
    else print("link\t" + (i + 1) + "\t" + uri);
  }
}
EOF

bench=$build/bench/offline/lorevane-engine-bench
ms_of() { local start=$1; echo $(( ($(date +%s%N) - start) / 1000000 )); }
value() { sed -n "s/^$1: //p" "$2" | head -n1; }

first=1
for book in "${books[@]}"; do
  name=$(basename "$book" .pdf)
  echo "book: $name"
  echo "book MiB: $(awk -v b="$(stat -L -c %s "$book")" 'BEGIN { printf "%.1f", b / 1048576 }')"
  pages=$(pdfinfo "$book" 2>/dev/null | sed -n 's/^Pages: *//p')
  echo "pages: $pages"
  keys=$("$build/bench/lorevane-bench" crypto encrypt --in "$book" --out "$work/book.enc" --index "$work/book.idx")
  args=(--in "$work/book.enc" --key "$(sed -n 's/^key: //p' <<<"$keys")" --iv "$(sed -n 's/^iv: //p' <<<"$keys")"
        --index "$work/book.idx")

  : >"$work/pdftoppm.ms"; : >"$work/mutool.ms"
  for _ in $(seq "$runs"); do
    start=$(date +%s%N); pdftoppm -f 1 -l 1 -r 96 "$book" "$work/page"; ms_of "$start" >>"$work/pdftoppm.ms"
    start=$(date +%s%N); mutool draw -q -r 96 -o "$work/page.png" "$book" 1; ms_of "$start" >>"$work/mutool.ms"
  done
  echo "pdftoppm page 1 process ms: $(median <"$work/pdftoppm.ms")"
  echo "mutool draw page 1 process ms: $(median <"$work/mutool.ms")"

  mutool show "$book" outline >"$work/$name.mutool-outline" 2>/dev/null || true
  mutool run "$work/links.js" "$book" >"$work/$name.mutool-links" 2>/dev/null || true
  echo "mutool outline entries: $(grep -c . "$work/$name.mutool-outline" || true)"
  echo "mutool links: $(grep -c '^link' "$work/$name.mutool-links" || true)"
  echo "mutool internal links: $(grep -cP '^link\t\d+\t\d+$' "$work/$name.mutool-links" || true)"
  # Page numbers of the outline's entries in order, and each page's links, for comparison with the engines.
  grep -oP '#page=\K\d+' "$work/$name.mutool-outline" >"$work/$name.mutool-outline-pages" || true
  sort "$work/$name.mutool-links" >"$work/$name.mutool-links.sorted"

  engine=poppler # the engine kept; lines are named after it, as when two were compared
  : >"$work/process.ms"
  for _ in $(seq "$runs"); do
    start=$(date +%s%N); "$bench" "${args[@]}" --task first-page --runs 1 >/dev/null; ms_of "$start" >>"$work/process.ms"
  done
  echo "$engine page 1 process ms: $(median <"$work/process.ms")"
  "$bench" "${args[@]}" --task first-page --runs "$runs" >"$work/$name.$engine.first"
  echo "$engine first page ms: $(value 'first page ms' "$work/$name.$engine.first")"
  "$bench" "${args[@]}" --task drag --pages "$drag_pages" >"$work/$name.$engine.drag"
  for figure in "drag pages" "pages not drawn" "drag mean ms" "drag median ms" "drag p95 ms" "drag max ms"; do
    echo "$engine $figure: $(value "$figure" "$work/$name.$engine.drag")"
  done
  echo "$engine drag peak RSS MiB: $(value 'peak RSS MiB' "$work/$name.$engine.drag")"
  "$bench" "${args[@]}" --task search --word "$query" --budget-s "$budget" >"$work/$name.$engine.search"
  sed -n 's/^/'"$engine"' /p' "$work/$name.$engine.search" | grep -v 'engine:\|peak RSS'
  "$bench" "${args[@]}" --task counts --dump "$work/$name.$engine.dump" >"$work/$name.$engine.counts"
  sed -n 's/^/'"$engine"' /p' "$work/$name.$engine.counts" | grep -v 'engine:\|peak RSS'
  awk -F'\t' '$1 == "outline" { print $3 }' "$work/$name.$engine.dump" >"$work/$name.$engine.outline-pages"
  echo "$engine outline pages differing from mutool's (lines of diff): $(diff "$work/$name.mutool-outline-pages" "$work/$name.$engine.outline-pages" | grep -c '^[<>]' || true)"
  grep '^link' "$work/$name.$engine.dump" | sort >"$work/$name.$engine.links.sorted" || true
  echo "$engine links only mutool has: $(comm -23 "$work/$name.mutool-links.sorted" "$work/$name.$engine.links.sorted" | wc -l)"
  echo "$engine links only the engine has: $(comm -13 "$work/$name.mutool-links.sorted" "$work/$name.$engine.links.sorted" | wc -l)"
  if [ "$first" = 1 ]; then
    for start in cold warm; do
      "$bench" "${args[@]}" --task reopen --times "$reopen" --start "$start" >"$work/$name.$engine.reopen"
      sed -n 's/^/'"$engine $start"' /p' "$work/$name.$engine.reopen" | grep -v 'engine:'
    done
  fi
  rm -f "$work/book.enc" "$work/book.idx" "$work"/page*
  first=0
done
