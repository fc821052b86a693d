#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package of a build tree: made with cpack into a temporary directory, unpacked (never installed),
# its contents checked, its program run from the unpacked tree, its desktop entry and AppStream data validated.
#   deb_package_test.sh <build dir> <project version>
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/lorevane-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not make the package"
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, got: ${debs[*]:-none}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "lorevane_${version}_${arch}.deb" ] || fail "unexpected file name $(basename "$deb")"

# Control fields: name, version, a maintainer, and dependencies computed from what the program links.
[ "$(dpkg-deb -f "$deb" Package)" = lorevane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6webenginecore6 libqt6widgets6 libqt6keychain1 libc6 libqt6svg6; do
  grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# Exactly these files, nothing of the tests, the simulator or the build.
root="$work/root"
dpkg-deb -x "$deb" "$root"
expected="./usr/bin/lorevane
./usr/lib/lorevane/liblorevane-app.so
./usr/share/applications/com.lorevane.edu.desktop
./usr/share/dbus-1/services/com.lorevane.edu.service
./usr/share/doc/lorevane/copyright
./usr/share/icons/hicolor/128x128/apps/lorevane.png
./usr/share/icons/hicolor/256x256/apps/lorevane.png
./usr/share/icons/hicolor/48x48/apps/lorevane.png
./usr/share/icons/hicolor/64x64/apps/lorevane.png
./usr/share/icons/hicolor/scalable/apps/lorevane.svg
./usr/share/metainfo/com.lorevane.edu.metainfo.xml"
actual=$(cd "$root" && find . \( -type f -o -type l \) | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "package contents differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# Each PNG is a real image of its size (width and height from the IHDR chunk).
for size in 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/lorevane.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  w=$(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 ))
  h=$(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 ))
  [ "$w" -eq "$size" ] && [ "$h" -eq "$size" ] || fail "$png is ${w}x${h}"
done

# The unpacked program finds its own library through its RPATH, with no help from the environment.
program="$root/usr/bin/lorevane"
resolved=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '$1 == "liblorevane-app.so" { print $3 }')
[ -n "$resolved" ] && [ "$(realpath "$resolved")" = "$(realpath "$root/usr/lib/lorevane/liblorevane-app.so")" ] || fail "liblorevane-app.so resolves to '$resolved'"
mkdir -m 700 "$work/run"
out=$(env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" "$program" --version) || fail "lorevane --version failed"
[ "$out" = "Lorevane $version" ] || fail "lorevane --version answered '$out'"

# The desktop entry claims lorevane: links and has the session bus start the program and open them (the Exec
# line, with the link, is for desktops that do not activate over the bus).
desktop="$root/usr/share/applications/com.lorevane.edu.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Exec=lorevane %u' "$desktop" || fail "Exec line"
grep -qx 'DBusActivatable=true' "$desktop" || fail "DBusActivatable line"
service="$root/usr/share/dbus-1/services/com.lorevane.edu.service"
grep -qx 'Name=com.lorevane.edu' "$service" || fail "the bus service's name"
grep -qx 'Exec=/usr/bin/lorevane --gapplication-service' "$service" || fail "the bus service's Exec: $(grep Exec "$service")"
grep -q '^MimeType=.*x-scheme-handler/lorevane;' "$desktop" || fail "MimeType line"
grep -qx 'Icon=lorevane' "$desktop" || fail "Icon line"

# The copyright file names the program's licence, and every licence it names has its text (or says where it is).
copyright="$root/usr/share/doc/lorevane/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" || fail "copyright format line"
awk '/^Files: \*$/ { f = 1 } f && /^License:/ { print; exit }' "$copyright" | grep -qx 'License: GPL-3.0+' || fail "the program's licence"
for licence in $(sed -n 's/^License: //p' "$copyright" | sort -u); do
  [ "$(grep -c "^License: $licence\$" "$copyright")" -ge 2 ] || fail "no text for the licence $licence"
done

metainfo="$root/usr/share/metainfo/com.lorevane.edu.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "AppStream metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q '<launchable type="desktop-id">com.lorevane.edu.desktop</launchable>' "$metainfo" || fail "launchable"
homepage=$(dpkg-deb -f "$deb" Homepage)
grep -q "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the metainfo's homepage is not $homepage"
echo "lorevane_${version}_${arch}.deb: contents, program, desktop entry and metainfo are in order"
