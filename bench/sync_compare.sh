#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Compares one synchronisation run of the client (lorevane-bench sync) with curl making the same requests one
# after another, against the library simulator with a bench collection.
#   bench/sync_compare.sh [BUILD_DIR] [BOOKS] [BOOK_BYTES] [RUNS]
# Defaults: build/release, 20 books, 16M, 3 runs. Each run: curl first (borrow list, then per book the read
# token, the content and the cover, each to a file), then the client's first run into an empty store, then its
# second run with everything present. Runs in a private session bus with its own unlocked keyring and a
# temporary HOME, so no real keyring is touched. Prints "name: value" lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
books=${2:-20}
book_bytes=${3:-16M}
runs=${4:-3}
bench="$build/bench/lorevane-bench"
sim="$build/tools/library-sim/lorevane-library-sim"
for p in "$bench" "$sim"; do
  [ -x "$p" ] || { echo "build it first: cmake --build $build --target lorevane-bench lorevane-library-sim" >&2; exit 2; }
done

work=$(mktemp -d /tmp/lorevane-sync-bench.XXXXXX)
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null || true
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(dbus-launch --sh-syntax)"
eval "$(printf 'lorevane-bench\n' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
keyring_pid=${GNOME_KEYRING_PID:-}
export GNOME_KEYRING_CONTROL
export QT_QPA_PLATFORM=offscreen

"$sim" --port 0 --books "$books" --book-bytes "$book_bytes" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 600); do grep -q '^control secret: ' "$work/sim.out" && break; sleep 0.1; done
url=$(head -n1 "$work/sim.out")
secret=$(sed -n 's/^control secret: //p' "$work/sim.out")
[ -n "$secret" ] || { echo "the simulator printed no address and secret" >&2; cat "$work/sim.err" >&2; exit 1; }
token=$(curl -sf -H "X-Sim-Secret: $secret" "$url/__sim/readers" |
  python3 -c 'import json,sys; print(next(r["token"] for r in json.load(sys.stdin)["readers"] if r["code"]=="bench"))')
api="$url/api25/public/api"

# The client's requests, made by curl one after another (grep and sed pick the codes and read tokens out of
# the answers, so that no interpreter's start-up is timed); answers the number of requests.
curl_sync() {
  local dir=$1 n=1 code read_token
  mkdir -p "$dir"
  curl -sf -H "Authorization: Bearer $token" "$api/borrow-list" -o "$dir/list.json"
  for code in $(grep -o '"content_code":"[^"]*"' "$dir/list.json" | sed 's/.*:"\(.*\)"/\1/'); do
    read_token=$(curl -sf -H "Authorization: Bearer $token" "$api/read-content/$code" |
      grep -o '"token":"[^"]*"' | sed 's/.*:"\(.*\)"/\1/')
    curl -sf "$api/get-content/$read_token" -o "$dir/$code.pdf"
    curl -sf "$url/covers/$code.jpg" -o "$dir/$code.jpg"
    n=$((n + 3))
  done
  echo "$n"
}

now() { date +%s.%N; }

echo "books: $books"
echo "book bytes: $book_bytes"
echo "cores: $(nproc)"
for run in $(seq "$runs"); do
  echo "run $run load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  t0=$(now)
  n=$(curl_sync "$work/curl$run")
  t1=$(now)
  curl_wall=$(echo "$t1 - $t0" | bc)
  echo "run $run curl requests: $n"
  echo "run $run curl wall s: $curl_wall"
  rm -rf "$work/curl$run"

  store="$work/store$run"
  "$bench" sync --origin "$url" --token "$token" --store "$store" | tee "$work/first" | sed "s/^/run $run first /"
  "$bench" sync --origin "$url" --token "$token" --store "$store" | sed "s/^/run $run second /"
  first_wall=$(sed -n 's/^wall s: //p' "$work/first")
  echo "run $run first wall / curl wall: $(echo "scale=2; $first_wall / $curl_wall" | bc)"
  rm -rf "$store"
done
kill "$sim_pid" 2>/dev/null || true
sim_pid=

# Hostile answers, each against a library of its own with the same books: every run must end, the books the
# fault spares must sync, and memory and the UI thread must stay unharmed (peak RSS, longest UI stall). Short
# overall deadlines stand in for the client's two minutes (one hour for a book), so that a drip-fed borrow list
# or a book that never ends ends the run in seconds.
hostile() {
  local name=$1 faults=() f
  shift
  for f in "$@"; do faults+=(--fault "$f"); done
  "$sim" --port 0 --books "$books" --book-bytes "$book_bytes" "${faults[@]}" >"$work/hostile.out" 2>"$work/hostile.err" &
  sim_pid=$!
  for _ in $(seq 600); do grep -q '^control secret: ' "$work/hostile.out" && break; sleep 0.1; done
  local hurl hsecret htoken
  hurl=$(head -n1 "$work/hostile.out")
  hsecret=$(sed -n 's/^control secret: //p' "$work/hostile.out")
  htoken=$(curl -sf -H "X-Sim-Secret: $hsecret" "$hurl/__sim/readers" |
    python3 -c 'import json,sys; print(next(r["token"] for r in json.load(sys.stdin)["readers"] if r["code"]=="bench"))')
  # Failures are the point here: the bench's exit status (1 when an error was logged) is not.
  "$bench" sync --origin "$hurl" --token "$htoken" --store "$work/hostile-$name" --deadline-ms 10000 \
    --stream-deadline-ms 5000 2>"$work/hostile-$name.err" |
    grep -E '^(wall s|peak RSS MiB|max UI stall ms|books listed|errors logged):' |
    sed "s/^/hostile $name /" || true
  kill "$sim_pid" 2>/dev/null || true
  sim_pid=
  rm -rf "$work/hostile-$name"
}
# Bodies without a length that never end, sent as fast as loopback carries them: chunked, for each kind of
# request, and ended by the connection, for covers.
hostile fast-endless-list 'route=borrow-list&kind=endless-chunked'
hostile fast-endless-tokens 'route=read-content&kind=endless-chunked&count=3'
hostile fast-endless-books 'route=get-content&kind=endless-chunked&count=2'
hostile fast-endless-covers 'route=cover&kind=endless-chunked&count=3'
hostile endless-covers 'route=cover&kind=endless&count=3'
hostile huge-cover-images 'route=cover&kind=huge-image'
hostile declared-4GiB 'route=get-content&kind=huge-length&count=2' 'route=cover&kind=huge-length&count=2'
hostile drip-fed-list 'route=borrow-list&kind=drip'
