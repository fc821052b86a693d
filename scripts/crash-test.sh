#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The crash-safety test with many kill points: synchronisation runs killed with SIGKILL at random moments, the
# store checked after each kill (see tests/integration/sync_crash_test.cpp). Runs under the test command's
# environment (virtual display, private session bus, unlocked keyring, temporary HOME).
#   scripts/crash-test.sh [N] [SEED]      N kill points (default 200); SEED replays a run's printed seed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LOREVANE_CRASH_POINTS=${1:-200}
[ -n "${2:-}" ] && export LOREVANE_CRASH_SEED=$2
[ "$LOREVANE_CRASH_POINTS" -ge 1 ] || { echo "N must be at least 1" >&2; exit 2; }
exec "$root/scripts/test.sh" dev -- -R '^sync_crash_tests$' --verbose
