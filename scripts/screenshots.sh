#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Screenshots of every screen and dialog, for docs/screenshots/: the journey tests save them while they run. They
# run under the test command's harness (Xvfb, private session bus, unlocked keyring, temporary HOME), so nothing
# of the real user's is touched.
#   scripts/screenshots.sh [output directory]      default: docs/screenshots
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)
LOREVANE_SCREENSHOT_DIR="$out" "$root/scripts/test.sh" dev -- -R '^journey_tests$' --output-on-failure
ls "$out"/*.png
