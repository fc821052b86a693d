// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QSettings;

namespace lorevane {

// What IT staff set for the whole machine, in the system-wide configuration that a reader cannot change (on Linux
// /etc/xdg/Lorevane/Lorevane.conf):
//   [shared_computer]
//   enabled=true        sign the reader out and wipe everything when the window closes
//   idle_minutes=15     ... and after this many minutes without input (0: only on closing)
struct SharedComputerPolicy {
    bool enabled = false;
    int idleMinutes = 0;

    // Read from the given settings; absent or malformed values leave the mode off.
    static SharedComputerPolicy fromSettings(QSettings& settings);
    // Read from the system-wide configuration only: a reader's own configuration cannot switch it off.
    static SharedComputerPolicy fromSystem();
};

} // namespace lorevane
