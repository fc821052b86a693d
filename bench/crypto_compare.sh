#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Compares lorevane-bench's crypto subcommands with `openssl enc -aes-256-ctr` on the same random book.
#   bench/crypto_compare.sh [BUILD_DIR] [SIZE_MIB] [RUNS] [WORK_DIR]
# Defaults: build/release, 256 MiB, 3 runs, a temporary directory (removed afterwards).
# Prints "name: value" lines. MiB/s is always the book's size (not the larger encrypted file) over the elapsed
# time; "MiB per cpu second" is the same over the CPU time of all threads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
size_mib=${2:-256}
runs=${3:-3}
work=${4:-}
bench="$build/bench/lorevane-bench"
[ -x "$bench" ] || { echo "build lorevane-bench first: cmake --build $build --target lorevane-bench" >&2; exit 2; }
if [ -z "$work" ]; then
  work=$(mktemp -d /tmp/lorevane-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

book="$work/book.bin"
# Random bytes stand in for a PDF's compressed streams: half of them are 0x80 or more and cost two bytes.
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$book"
bytes=$(stat -c %s "$book")

keys=$("$bench" crypto encrypt --in "$book" --out "$work/warmup.enc")
key=$(sed -n 's/^key: //p' <<<"$keys")
iv=$(sed -n 's/^iv: //p' <<<"$keys")
key_hex=$(base64 -d <<<"$key" | od -An -tx1 -v | tr -d ' \n')
iv_hex=$(base64 -d <<<"$iv" | od -An -tx1 -v | tr -d ' \n')
rm -f "$work/warmup.enc"

# Runs an openssl command and prints its figures like lorevane-bench does, each line prefixed.
openssl_figures() {
  local prefix=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
  read -r secs user sys rss <"$work/time"
  awk -v p="$prefix" -v b="$bytes" -v s="$secs" -v c="$(echo "$user + $sys" | bc)" -v r="$rss" 'BEGIN {
    m = b / 1048576
    printf "%s seconds: %.3f\n%s cpu seconds: %.3f\n", p, s, p, c
    printf "%s MiB/s: %.1f\n", p, m / s
    if (c > 0) printf "%s MiB per cpu second: %.1f\n", p, m / c
    printf "%s peak RSS MiB: %.1f\n", p, r / 1024 }'
}

echo "size MiB: $size_mib"
for run in $(seq "$runs"); do
  openssl_figures "run $run openssl encrypt" \
    openssl enc -aes-256-ctr -K "$key_hex" -iv "$iv_hex" -in "$book" -out "$work/book.ossl"
  # The same followed by a sync of its output: the store syncs the file it writes, openssl does not.
  openssl_figures "run $run openssl encrypt+sync" sh -c \
    "openssl enc -aes-256-ctr -K $key_hex -iv $iv_hex -in '$book' -out '$work/book.ossl' && sync -f '$work/book.ossl'"
  openssl_figures "run $run openssl decrypt" \
    openssl enc -d -aes-256-ctr -K "$key_hex" -iv "$iv_hex" -in "$work/book.ossl" -out "$work/book.ossl.out"
  rm -f "$work/book.ossl" "$work/book.ossl.out"

  "$bench" crypto encrypt --in "$book" --out "$work/book.enc" --key "$key" --iv "$iv" | sed "s/^/run $run encrypt /"
  "$bench" crypto decrypt --in "$work/book.enc" --out "$work/book.out" --key "$key" --iv "$iv" \
    | sed "s/^/run $run decrypt /"
  cmp -s "$book" "$work/book.out" || { echo "decrypted book differs" >&2; exit 1; }
  rm -f "$work/book.out"
  "$bench" crypto decrypt --in "$work/book.enc" --in-memory --key "$key" --iv "$iv" \
    | sed "s/^/run $run decrypt in memory /"
  [ "$run" -lt "$runs" ] && rm -f "$work/book.enc"
done

# The format itself, checked once by outside tools: openssl decrypts the store's file to the book's bytes taken
# as Latin-1 and encoded as UTF-8 (iconv), followed by the padding.
openssl enc -d -aes-256-ctr -nopad -K "$key_hex" -iv "$iv_hex" -in "$work/book.enc" -out "$work/book.p"
iconv -f ISO-8859-1 -t UTF-8 "$book" >"$work/book.utf8"
if head -c "$(stat -c %s "$work/book.utf8")" "$work/book.p" | cmp -s - "$work/book.utf8"; then
  echo "openssl and iconv agree with the store's file: yes"
else
  echo "openssl and iconv agree with the store's file: no"
  exit 1
fi
