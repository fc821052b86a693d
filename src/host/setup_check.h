// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/machine_policy.h"

namespace lorevane {

// `lorevane --check-setup`, for the people who install the client: prints what this computer and this user's
// session give it (the shared-computer mode as the program reads it, the credential store, a voice to read
// aloud), one line each, and returns 0 when readers can sign in and keep books, 1 when they cannot. Needs a
// QCoreApplication; shows no window and stores nothing.
int runSetupCheck(const SharedComputerPolicy& sharedComputer);

} // namespace lorevane
