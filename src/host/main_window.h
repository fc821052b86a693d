#pragma once

#include "core/channel/method_channel.h"
#include "core/config.h"
#include "core/ports/platform_registry.h"
#include "platform/qt_host_resolver.h"

#include <QMainWindow>

#include <optional>

namespace lorevane {

class DeepLinkProvider;

// The host's main window: its own frame (1280×800, "Lorevane"), the platform services registered before the
// application library runs, the host's end of the deep-link channel, then the application as its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::optional<QString> initialLink = std::nullopt,
                        Config config = Config::fromBuild());
    ~MainWindow() override;

    const PlatformRegistry& registry() const { return m_registry; }
    DeepLinkProvider& deepLinks() const { return *m_deepLinks; }
    // Brings the window forward (another launch asked for it).
    void bringToFront();

private:
    PlatformRegistry m_registry;
    QtHostResolver m_resolver;
    MethodChannelHub m_channels;
    DeepLinkProvider* m_deepLinks = nullptr;
};

} // namespace lorevane
