#!/usr/bin/env bash
# Compares lorevane-bench's crypto subcommands with `openssl enc -aes-256-ctr` on the same random book.
#   bench/crypto_compare.sh [BUILD_DIR] [SIZE_MIB] [RUNS] [WORK_DIR]
# Defaults: build/release, 256 MiB, 3 runs, a temporary directory (removed afterwards).
# Prints one "name: value" line per figure and run; MiB/s is always the book's size over the elapsed time.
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

timed() { # runs a command; prints its elapsed seconds and peak RSS (KiB)
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

echo "size MiB: $size_mib"
for run in $(seq "$runs"); do
  read -r secs rss < <(timed openssl enc -aes-256-ctr -K "$key_hex" -iv "$iv_hex" -in "$book" -out "$work/book.ossl")
  echo "run $run openssl enc MiB/s: $(awk -v b="$bytes" -v s="$secs" 'BEGIN { printf "%.1f", b / 1048576 / s }')"
  echo "run $run openssl enc peak RSS MiB: $(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')"
  start=$(date +%s.%N)
  openssl enc -aes-256-ctr -K "$key_hex" -iv "$iv_hex" -in "$book" -out "$work/book.ossl" && sync -f "$work/book.ossl"
  end=$(date +%s.%N)
  echo "run $run openssl enc + fsync MiB/s: $(awk -v b="$bytes" -v s="$(echo "$end - $start" | bc)" 'BEGIN { printf "%.1f", b / 1048576 / s }')"
  rm -f "$work/book.ossl"

  "$bench" crypto encrypt --in "$book" --out "$work/book.enc" --key "$key" --iv "$iv" | sed "s/^/run $run encrypt /"
  "$bench" crypto decrypt --in "$work/book.enc" --out "$work/book.out" --key "$key" --iv "$iv" \
    | sed "s/^/run $run decrypt /"
  cmp -s "$book" "$work/book.out" || { echo "decrypted book differs" >&2; exit 1; }
  rm -f "$work/book.out"
  [ "$run" -lt "$runs" ] && rm -f "$work/book.enc"
done
# The format itself, checked once by outside tools: openssl decrypts the store's file to the book's bytes taken as
# Latin-1 and encoded as UTF-8 (iconv), followed by the padding.
openssl enc -d -aes-256-ctr -nopad -K "$key_hex" -iv "$iv_hex" -in "$work/book.enc" -out "$work/book.p"
iconv -f ISO-8859-1 -t UTF-8 "$book" >"$work/book.utf8"
if head -c "$(stat -c %s "$work/book.utf8")" "$work/book.p" | cmp -s - "$work/book.utf8"; then
  echo "openssl and iconv agree with the store's file: yes"
else
  echo "openssl and iconv agree with the store's file: no"
  exit 1
fi
