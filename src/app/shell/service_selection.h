#pragma once

#include "app/app_export.h"
#include "app/shell/app_context.h"

namespace lorevane {

class PlatformRegistry;

// Picks the application's implementations of the web view, the application directories, the preferences store
// and the URL launcher, in that order, from what the host registered. Each pick is guarded on its own: a failing
// one writes one log line and leaves its service absent; the next one still runs.
LOREVANE_APP_EXPORT void selectPlatformImplementations(const PlatformRegistry& registry, AppContext& context);

} // namespace lorevane
