#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Puts a copyright and licence header at the top of every file git tracks that has none, in the file's own comment
# syntax: after a shebang or an XML declaration, which must stay first. Running it again changes nothing. Files that
# cannot hold a comment (fuzzing inputs, images, JSON) are covered by .reuse/dep5 instead; `reuse lint` checks that
# every file is covered one way or the other.
#   scripts/spdx.sh            every file git tracks
#   scripts/spdx.sh FILE...    only these
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

holder="2026 Lorevane developers"

# The few files under another licence than the project's, with their other holder and what was changed in them.
# Prints: licence|extra holder|notice.
other_terms() {
  case "$1" in
    packaging/lorevane.metainfo.xml)
      # Its <metadata_license> says so: AppStream wants the description free for any catalogue to copy.
      echo "CC0-1.0||" ;;
    src/app/resources/icons/arrow_back.svg)
      echo "Apache-2.0|Google LLC|The \"arrow_back\" glyph of Google's Material Icons; changed: its colour." ;;
    src/app/resources/icons/book.svg)
      echo "Apache-2.0|Google LLC|After the \"book\" glyph of Google's Material Symbols; changed: its corners drawn as arcs, its colour." ;;
    *)
      echo "GPL-3.0-or-later||" ;;
  esac
}

# How a file's comments are written: a line prefix ("//", "#"), "xml" or "md"; "none" for files that cannot hold one
# (.reuse/dep5 has to cover them, and reuse lint says when it does not); empty when unknown.
comment_style() {
  case "$1" in
    LICENSES/* | .reuse/* | packaging/copyright) echo none ;;
    fuzz/corpus/* | *.png | *.jpg | *.json | *.bin) echo none ;;
    *.cpp | *.h | *.mm | *.h.in | *.cpp.in) echo "//" ;;
    *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.desktop | *.service.in | *.service | *.supp) echo "#" ;;
    .gitignore | */.gitignore | .clang-format | .git-blame-ignore-revs | *.yml | *.yaml | *.toml | *.ini | *.conf)
      echo "#" ;;
    *.xml | *.qrc | *.svg | *.ui) echo xml ;;
    *.md) echo md ;;
    *) if [ "$(head -c 2 "$1")" = "#!" ]; then echo "#"; fi ;;
  esac
}

# The header's lines, without comment marks.
header_lines() {
  local licence extra notice
  IFS='|' read -r licence extra notice <<<"$(other_terms "$1")"
  # REUSE-IgnoreStart
  [ -n "$extra" ] && echo "SPDX-FileCopyrightText: $extra"
  echo "SPDX-FileCopyrightText: $holder"
  echo "SPDX-License-Identifier: $licence"
  # REUSE-IgnoreEnd
  [ -n "$notice" ] && echo "$notice"
  return 0
}

# REUSE-IgnoreStart
has_header() { grep -q 'SPDX-License-Identifier:' <(head -n 12 "$1"); }
# REUSE-IgnoreEnd

add_header() {
  local file=$1 style=$2 tmp first="" rest=1
  tmp=$(mktemp)
  # A shebang, or an XML declaration, keeps the first line.
  case "$(head -n 1 "$file")" in
    '#!'* | '<?xml'*)
      first=$(head -n 1 "$file")
      rest=2
      ;;
  esac
  {
    [ -n "$first" ] && printf '%s\n' "$first"
    case "$style" in
      xml | md)
        echo "<!--"
        header_lines "$file"
        echo "-->"
        ;;
      *) header_lines "$file" | sed "s|^|$style |" ;;
    esac
    # A blank line keeps the header apart from the file's own opening comment (and lets a Markdown title parse).
    if [ "$style" != xml ] && [ -n "$(sed -n "${rest}p" "$file")" ]; then
      echo
    fi
    tail -n +"$rest" "$file"
  } >"$tmp"
  # Written through the existing file, so that its mode (an executable script) stays.
  cat "$tmp" >"$file"
  rm -f "$tmp"
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files)
fi

added=0
unknown=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  style=$(comment_style "$f")
  case "$style" in
    none) continue ;;
    "") has_header "$f" || unknown+=("$f") ;;
    *)
      if ! has_header "$f"; then
        add_header "$f" "$style"
        added=$((added + 1))
      fi
      ;;
  esac
done

echo "spdx: headers added to $added files"
if [ ${#unknown[@]} -gt 0 ]; then
  echo "No comment syntax known for these; give them a header by hand or an entry in .reuse/dep5:" >&2
  printf '  %s\n' "${unknown[@]}" >&2
  exit 1
fi
