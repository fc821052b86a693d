#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The test command: installs what is missing, builds, and runs every test under a virtual display, a private
# session bus and an unlocked gnome-keyring, in a temporary HOME. Everything it starts it stops again.
#   scripts/test.sh                  every suite of the dev build, then the unit and integration suites of the asan
#                                    build (address and undefined-behaviour sanitizers)
#   scripts/test.sh PRESET [-- ARGS] every suite of one preset (dev or asan); ARGS go to ctest
# Either way it first checks that every C++ file is formatted (scripts/format.sh --check) and that every file names
# its copyright and licence (reuse lint).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  runs=("dev:" "asan:-LE ui")
else
  preset=$1
  shift
  [ "${1:-}" = "--" ] && shift
  runs=("$preset:$*")
fi

"$root/scripts/deps.sh"

# One compiler cache for every build of this run, the package built by the deployment test included (it runs
# under the temporary HOME below), shared with other checkouts of the project: paths are taken relative to the
# checkout.
export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir)}" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Unformatted code, or a file without its copyright and licence, fails the run after every test has still had its
# turn.
format_status=0
"$root/scripts/format.sh" --check || format_status=1
reuse_status=0
if reuse_report=$(reuse --root "$root" lint 2>&1); then
  echo "reuse: every file names its copyright and licence"
else
  printf '%s\n(scripts/spdx.sh adds the missing headers; .reuse/dep5 covers files that cannot hold one)\n' \
    "$reuse_report" >&2
  reuse_status=1
fi

for run in "${runs[@]}"; do
  cmake --preset "${run%%:*}" -S "$root" >/dev/null
  cmake --build --preset "${run%%:*}"
done

work=$(mktemp -d /tmp/lorevane-test.XXXXXX)
cleanup() {
  [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null || true
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A virtual display of our own. Xvfb picks a free display number itself and writes it once it listens: two runs
# choosing a number by looking first could share one display, and the first to finish would take it from the
# other's tests (Qt ends a program whose X connection breaks). -noreset: by default the server resets when its
# last client leaves, and a test's client connecting during that reset is refused.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(head -n 1 "$work/display")
if [ -z "$display" ]; then
  echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$display"

# A private session bus, and a keyring on it unlocked with a throwaway password.
eval "$(dbus-launch --sh-syntax)"
eval "$(printf 'lorevane-test\n' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
keyring_pid=${GNOME_KEYRING_PID:-}
export GNOME_KEYRING_CONTROL

# The web engine as root (CI) needs its sandbox off; no GPU under Xvfb.
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu" LIBGL_ALWAYS_SOFTWARE=1

# Sanitizer runs: leaks inside third-party libraries are suppressed, the project's own are not.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=$((format_status | reuse_status))
for run in "${runs[@]}"; do
  preset=${run%%:*}
  args=${run#*:}
  echo "== ctest: $preset $args"
  # shellcheck disable=SC2086 # the arguments are words on purpose
  ctest --preset "$preset" --test-dir "$root/build/$preset" $args || status=1
done
exit $status
