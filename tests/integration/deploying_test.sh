#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs every command of docs/DEPLOYING.md, block by block in the page's order, as IT staff would on a school
# computer: builds the package, installs it on this machine, opens a link with it, switches the shared-computer
# mode on, removes it and clears the readers' data; after each block it checks what the block should have done.
# It installs system-wide, so it runs only as root on a machine where Lorevane is not installed and no
# system-wide setting exists (a developer's own installation is never touched); otherwise it is skipped (77).
#   deploying_test.sh <source dir>
set -euo pipefail
src=$(cd "$1" && pwd)
page="$src/docs/DEPLOYING.md"
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
dpkg-query -W -f='${Status}' lorevane 2>/dev/null | grep -q "install ok installed" && skip "Lorevane is installed here"
[ -e /etc/xdg/Lorevane ] && skip "/etc/xdg/Lorevane exists here"
[ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || skip "needs a display and a session bus"

work=$(mktemp -d /tmp/lorevane-deploying.XXXXXX)
installed=
# The installed program's processes only: other tests may be running a build tree's.
installed_clients() {
  local pid
  for pid in $(pgrep -u "$(id -u)" -x lorevane || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/bin/lorevane ] && echo "$pid"
  done
  return 0
}
cleanup() {
  for pid in $(installed_clients); do kill -TERM "$pid" 2>/dev/null || true; done
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q lorevane >/dev/null 2>&1 || true
  fi
  rm -rf /etc/xdg/Lorevane "$work"
}
trap cleanup EXIT

# The page's blocks: a fenced sh block right after a "<!-- test: NAME -->" line.
block() {
  awk -v name="$1" '
    $0 == "<!-- test: " name " -->" { marked = 1; next }
    marked && /^```sh$/ { inside = 1; marked = 0; next }
    inside && /^```$/ { exit }
    inside { print }
    { marked = 0 }' "$page"
}
names=$(sed -n 's/^<!-- test: \(.*\) -->$/\1/p' "$page")
expected="build depends install check open-link shared-computer needs remove clean-up clean-keyring"
[ "$(echo $names)" = "$expected" ] || fail "the page's blocks are '$(echo $names)', this test knows '$expected'"

# What the page runs with sudo runs as is here (root); getent's accounts are this test's own, so the clean-up
# loop meets a reader's home and a system account's, and nobody's real data.
reader_home="$work/reader"
system_home="$work/system"
cat >"$work/shims.sh" <<EOF
sudo() { "\$@"; }
getent() {
  [ "\$1" = passwd ] || command getent "\$@"
  printf 'reader:x:1000:1000::%s:/bin/bash\n' '$reader_home'
  printf 'daemon:x:2:2::%s:/usr/sbin/nologin\n' '$system_home'
}
export DEBIAN_FRONTEND=noninteractive APT_CONFIG='$work/apt.conf'
EOF
# apt's question ("Do you want to continue?") is answered yes, as the person at the keyboard would.
echo 'APT::Get::Assume-Yes "true";' >"$work/apt.conf"
start() {
  local name=$1 text
  text=$(block "$name")
  [ -n "$text" ] || fail "no commands in block $name"
  echo "== $name"
  (cd "$src" && exec bash -c "set -euo pipefail; source '$work/shims.sh'; $text") >"$work/$name.out" 2>"$work/$name.err" &
  block_pid=$!
}
finish() {
  wait "$block_pid" || fail "block $1 failed: $(cat "$work/$1.out" "$work/$1.err")"
  cat "$work/$1.out"
}
run() {
  start "$1"
  finish "$1"
}

run build
deb=$(ls "$src"/build/package/lorevane_*.deb)
[ "$(tail -n 1 "$work/build.out")" = "$deb" ] || fail "the script's last line is not the package: $(tail -n 1 "$work/build.out")"
[ "$(dpkg-deb --field "$deb" Homepage)" = "https://library.school.example/" ] || fail "the package is not the library's"

run depends
grep -q '^Depends:.*libqt6webenginecore6' "$work/depends.out" || fail "Depends: $(cat "$work/depends.out")"
grep -q '^Recommends: gnome-keyring' "$work/depends.out" || fail "Recommends: $(cat "$work/depends.out")"

installed=yes
run install
dpkg-query -W -f='${Status}' lorevane | grep -q "install ok installed" || fail "not installed"
[ -x /usr/bin/lorevane ] || fail "no /usr/bin/lorevane"

run check
version=$(dpkg-deb --field "$deb" Version)
[ "$(sed -n 1p "$work/check.out")" = "Lorevane $version" ] || fail "version line: $(sed -n 1p "$work/check.out")"
[ "$(sed -n 2p "$work/check.out")" = "com.lorevane.edu.desktop" ] || fail "link handler: $(sed -n 2p "$work/check.out")"
grep -qx 'Shared computer: off (readers stay signed in across restarts)' "$work/check.out" || fail "mode line"
grep -qx 'Credential store: available' "$work/check.out" || fail "credential store line"

# The link starts the installed program (not a build tree's); its window appears. Without a desktop's own opener,
# xdg-open runs the entry's command and waits for it: the block ends when the window is closed.
start open-link
pid=
for _ in $(seq 100); do
  pid=$(installed_clients | head -n 1)
  [ -n "$pid" ] && xdotool search --pid "$pid" --onlyvisible --name '^Lorevane$' >/dev/null 2>&1 && break
  sleep 0.3
done
[ -n "$pid" ] || fail "the link started no /usr/bin/lorevane"
xdotool search --pid "$pid" --onlyvisible --name '^Lorevane$' >/dev/null || fail "no Lorevane window"
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the client did not end on SIGTERM"
finish open-link
[ -d "$HOME/.local/share/Lorevane" ] || fail "the client kept nothing in $HOME/.local/share/Lorevane"

run shared-computer
grep -qx 'Shared computer: on; every reader is forgotten when their session ends, and after 15 minute(s) without input' \
  "$work/shared-computer.out" || fail "the mode is not on: $(cat "$work/shared-computer.out")"

run needs

run remove
dpkg-query -W -f='${Status}' lorevane 2>/dev/null | grep -q "install ok installed" && fail "still installed"
[ -e /usr/bin/lorevane ] && fail "/usr/bin/lorevane stays"
installed=

# The accounts' data as the client leaves it (the reader's home is this test's HOME's copy), and entries in the
# keyring with the attributes the client's store gives them (KeychainItems in keychain_store_tests).
for home in "$reader_home" "$system_home"; do
  mkdir -p "$home/.local/share" "$home/.cache" "$home/.config"
  cp -a "$HOME/.local/share/Lorevane" "$home/.local/share/"
  mkdir -p "$home/.cache/Lorevane" "$home/.config/Lorevane"
  echo '[General]' >"$home/.config/Lorevane/Lorevane.conf"
done
for key in auth_token encrypt_key_BK-001 encrypt_iv_BK-001; do
  printf 'secret' | secret-tool store --label=lorevane xdg:schema org.qt.keychain server lorevane user "$key" type plaintext
done
printf 'kept' | secret-tool store --label=other xdg:schema org.qt.keychain server another-app user auth_token type plaintext

run clean-up
[ -e /etc/xdg/Lorevane ] && fail "/etc/xdg/Lorevane stays"
for dir in .local/share/Lorevane .cache/Lorevane .config/Lorevane; do
  [ -e "$reader_home/$dir" ] && fail "the reader's $dir stays"
  [ -e "$system_home/$dir" ] || fail "a system account's $dir was removed"
done

run clean-keyring
secret-tool search --all xdg:schema org.qt.keychain server lorevane 2>&1 | grep -q . && fail "keyring entries stay"
[ "$(secret-tool lookup server another-app user auth_token)" = kept ] || fail "another program's entry went"
secret-tool clear server another-app

echo "docs/DEPLOYING.md: every block ran and did what the page says"
