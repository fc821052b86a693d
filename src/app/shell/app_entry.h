#pragma once

#include "app/app_export.h"
#include "core/machine_policy.h"

#include "core/config.h"

class QMainWindow;

namespace lorevane {

class LorevaneApp;
class MethodChannelHub;
class PlatformRegistry;
class HostResolver;

// The application library's entry: selects its platform implementations from what the host registered, then
// runs the root application as the window's content. The window keeps its own frame. The application takes its
// end of each channel to the host from channels, and resolves names through the host's resolver, which outlives
// it. Tests run the whole application against the library simulator with another config.
LOREVANE_APP_EXPORT LorevaneApp* runApp(QMainWindow& window, const PlatformRegistry& registry,
                                        MethodChannelHub& channels, HostResolver& resolver,
                                        Config config = Config::fromBuild(),
                                        SharedComputerPolicy sharedComputer = {});

} // namespace lorevane
