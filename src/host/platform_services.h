#pragma once

class QWidget;

namespace lorevane {

class PlatformRegistry;

// Registers the native side of every platform service, in this order: device information, web view, secure
// store, screen-capture prevention, application directories, preferences, PDF viewer, URL launcher.
void registerPlatformServices(PlatformRegistry& registry, QWidget* window);

} // namespace lorevane
