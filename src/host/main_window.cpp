#include "host/main_window.h"

#include "app/app_entry.h"
#include "host/platform_services.h"

#include <QIcon>

namespace lorevane {

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("Lorevane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorevane.svg")));
    resize(1280, 800);
    registerPlatformServices(m_registry, this);
    runApp(*this, m_registry);
}

// The application (and the web views that use the registered profile) goes before the services it uses.
MainWindow::~MainWindow() { delete takeCentralWidget(); }

} // namespace lorevane
