#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Makes the Debian package of the client for one library: a release build of the program alone (no tests,
# simulator or benchmarks) in build/package, then cpack. Prints the package's path as its last line.
#   scripts/package.sh <library origin> [<second reader address>]
#   scripts/package.sh https://library.school.example https://read.school.example/web/public/reader/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n 's/^#   //p' "$0" >&2
  exit 2
fi
origin=$1
options=(-DLOREVANE_LIBRARY_ORIGIN="$origin")
[ $# -eq 2 ] && options+=(-DLOREVANE_ALT_READER_BASE_URL="$2")

"$root/scripts/deps.sh"

build="$root/build/package"
rm -f "$build"/lorevane_*.deb
# Configured afresh each time: a value left in the cache by an earlier run must not reach this library's package.
rm -f "$build/CMakeCache.txt"
cmake --preset release -S "$root" -B "$build" "${options[@]}" \
  -DLOREVANE_BUILD_SIM=OFF -DLOREVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/lorevane_*.deb
