#include "host/main_window.h"

#include "app/shell/app_entry.h"
#include "core/services/deep_link_handler.h"
#include "host/deep_link_provider.h"
#include "host/platform_services.h"

#include <QIcon>

namespace lorevane {

MainWindow::MainWindow(std::optional<QString> initialLink, Config config)
{
    setWindowTitle(QStringLiteral("Lorevane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorevane.svg")));
    resize(1280, 800);
    registerPlatformServices(m_registry, this);
    m_deepLinks =
        new DeepLinkProvider(*m_channels.hostEnd(QString::fromLatin1(DeepLinkHandler::kChannelName)),
                             std::move(initialLink), this);
    runApp(*this, m_registry, m_channels, m_resolver, std::move(config));
}

// The application (and the web views that use the registered profile) goes before the services it uses.
MainWindow::~MainWindow() { delete takeCentralWidget(); }

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

} // namespace lorevane
