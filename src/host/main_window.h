#pragma once

#include "core/channel/method_channel.h"
#include "core/config.h"
#include "core/machine_policy.h"
#include "core/ports/platform_registry.h"
#include "platform/qt_host_resolver.h"

#include <QMainWindow>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lorevane {

class DeepLinkProvider;

// The host's main window: its own frame (1280×800, "Lorevane"), the platform services registered before the
// application library runs, the host's end of the deep-link channel, then the application as its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // sharedComputer: by default what IT staff set for the machine.
    explicit MainWindow(std::optional<QString> initialLink = std::nullopt,
                        Config config = Config::fromBuild(),
                        std::optional<SharedComputerPolicy> sharedComputer = std::nullopt);
    ~MainWindow() override;

    const PlatformRegistry& registry() const { return m_registry; }
    DeepLinkProvider& deepLinks() const { return *m_deepLinks; }
    // Brings the window forward (another launch asked for it).
    void bringToFront();

protected:
    // On a shared computer the reader is signed out and wiped before the window really closes.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<> signOutThenClose();

    SharedComputerPolicy m_sharedComputer;
    bool m_readerSignedOut = false;
    PlatformRegistry m_registry;
    QtHostResolver m_resolver;
    MethodChannelHub m_channels;
    DeepLinkProvider* m_deepLinks = nullptr;
};

} // namespace lorevane
