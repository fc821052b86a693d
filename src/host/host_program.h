// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/config.h"
#include "core/machine_policy.h"

#include <optional>

namespace lorevane {

// The whole life of the host program: its command line (--help, --version, --gapplication-service, an optional
// lorevane: link, erased from the process's arguments first), one running client per user (a later launch hands
// its link over the session bus, or the runtime directory's socket without one, and ends with 0 once the running
// client acknowledged it, with 1 when one answered but did not), then the main window on the given library's
// addresses until the last window closes or a termination signal comes. sharedComputer: by default what IT staff
// set for the machine. Returns the process's exit status.
int runHostProgram(int argc, char* argv[], Config config,
                   std::optional<SharedComputerPolicy> sharedComputer = std::nullopt);

} // namespace lorevane
