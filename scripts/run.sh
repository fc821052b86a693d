#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The run command: installs what is missing, builds the client against the library simulator and opens it.
# The simulator is started on loopback first (when this checkout has it) and stopped when the client closes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/deps.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "lorevane: no display (DISPLAY and WAYLAND_DISPLAY are unset); run this from a desktop session." >&2
  exit 1
fi

cmake --preset sim -S "$root" >/dev/null
cmake --build --preset sim --target Lorevane $( [ -d "$root/tools/library-sim" ] && echo lorevane-library-sim )

sim="$root/build/sim/tools/library-sim/lorevane-library-sim"
sim_pid=
sim_out=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$sim_out" ] && rm -f "$sim_out" || true
}
trap cleanup EXIT
if [ -x "$sim" ]; then
  # Its stdout is the address, then "control secret: S"; the control page wants that secret.
  sim_out=$(mktemp /tmp/lorevane-sim.XXXXXX)
  "$sim" --port 18765 >"$sim_out" &
  sim_pid=$!
  secret=
  for _ in $(seq 100); do
    secret=$(sed -n 's/^control secret: //p' "$sim_out")
    [ -n "$secret" ] && curl -fsS -o /dev/null -H "X-Sim-Secret: $secret" http://127.0.0.1:18765/__sim/faults 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$sim_pid" 2>/dev/null || [ -z "$secret" ]; then
    kill "$sim_pid" 2>/dev/null || true
    sim_pid=
    echo "lorevane: the library simulator could not start (is port 18765 already in use?)" >&2
    exit 1
  fi
  echo "Started the library simulator on http://127.0.0.1:18765 (pid $sim_pid); it stops when the client closes."
  cat <<TOUR

A tour of the client against the simulator's sample library:
  1. Sign in ("Masuk"): the page lists the sample readers; pick one (Budi Santoso has two books on loan).
  2. Borrow a book from "Katalog"; the client downloads and encrypts it in the background.
  3. Open "Rak Buku" (the bookshelf): the downloaded books are marked.
  4. Break the library: open http://127.0.0.1:18765/__sim/?secret=$secret in your web browser
     and press "Mulai gangguan". (The secret is new at each start; without it the control page refuses.)
     Click anything in the client: the "Koneksi Bermasalah" dialog appears; choose "Buka Mode Offline".
  5. Open a book from the offline bookshelf, drag over a line to select it, Ctrl+C copies it.
  6. Press "Akhiri gangguan" on the control page, then the Wi-Fi button in the client to return online.
  7. Sign out ("Keluar"): the token and every downloaded book are removed.
TOUR
fi

if [ "$(id -u)" -eq 0 ]; then
  # The engine refuses to start sandboxed as root; say so instead of dropping the sandbox silently.
  echo "Running as root: the web engine's sandbox is turned off for this run (run as a normal user to keep it)." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
echo "Opening Lorevane; close its window (or press Ctrl+C here) to stop."
"$root/build/sim/src/host/lorevane" "$@"
