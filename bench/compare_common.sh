# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash

# Shared by the compare scripts (sourced, not run): the checks they start with and the median they print.

# require_built BUILD_DIR TOOL... : every tool (a path under BUILD_DIR) is built, or the script stops saying how.
require_built() {
  local build=$1 tool
  shift
  for tool in "$@"; do
    [ -x "$build/$tool" ] || { echo "build $(basename "$tool") first (cmake --build $build --target $(basename "$tool"))" >&2; exit 2; }
  done
}

# The median of the numbers on standard input, one a line (the mean of the middle two for an even count).
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# default_books: sets `books` to the three longest manuals of Debian's r-doc-pdf package (refman 2,415 pages,
# R-exts, R-intro) and LilyPond's notation reference when lilypond-doc-pdf is installed; stops without r-doc-pdf.
default_books() {
  local manuals=/usr/share/doc/r-doc-pdf/manual music=/usr/share/doc/lilypond/html/Documentation/notation.pdf
  [ -r "$manuals/refman.pdf" ] || { echo "$manuals is missing (apt-get install r-doc-pdf), or name the books to use" >&2; exit 2; }
  books=("$manuals/refman.pdf" "$manuals/R-exts.pdf" "$manuals/R-intro.pdf")
  if [ -r "$music" ]; then books+=("$music"); fi
}
