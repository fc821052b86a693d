// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"

namespace lorevane {

struct PlatformServices;

// Takes the host's services into the context. The web view, the application directories and the preferences
// store are each checked on their own, in that order: a failing one writes one log line and is left absent; the
// next one is still checked.
LOREVANE_APP_EXPORT void selectPlatformImplementations(const PlatformServices& services, AppContext& context);

} // namespace lorevane
