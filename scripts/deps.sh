#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian 12 packages the build, the tests and the client need, when any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-pdf-dev
  libqt6svg6 qt6-image-formats-plugins libgl-dev
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  qcoro-qt6-dev qtkeychain-qt6-dev libpoppler-qt6-dev nlohmann-json3-dev libssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  at-spi2-core python3-pyatspi xdotool libxcb1-dev orca openbox
  fonts-dejavu-core desktop-file-utils appstream dpkg-dev curl openssl libnss3-tools xdg-utils
  reuse
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
