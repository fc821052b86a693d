// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/main_window.h"

#include "app/shell/app_entry.h"
#include "host/deep_link_provider.h"
#include "host/pinned_strings.h"
#include "host/platform_services.h"

#include "app/shell/lorevane_app.h"
#include "core/async.h"
#include "core/logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPointer>

namespace lorevane {

MainWindow::MainWindow(std::optional<QString> initialLink, Config config,
                       std::optional<SharedComputerPolicy> sharedComputer,
                       std::shared_ptr<ReaderEngine> readerEngine)
    : m_sharedComputer(sharedComputer.value_or(SharedComputerPolicy::fromSystem()))
{
    setWindowTitle(pinned::host::kWindowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorevane.svg")));
    resize(1280, 800);
    m_deepLinks = new DeepLinkProvider(std::move(initialLink), this);
    runApp(*this, m_platform.services(), *m_deepLinks, m_resolver, std::move(config), m_sharedComputer,
           std::move(readerEngine));
    if (m_sharedComputer.enabled)
        qCDebug(lcHost).noquote() << pinned::host::log::kCloseSignsOut;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_sharedComputer.enabled || m_readerSignedOut || !qobject_cast<LorevaneApp*>(centralWidget())) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window goes at once; the process stays until nothing of the reader is left.
    event->ignore();
    hide();
    startDetached(signOutThenClose());
}

QCoro::Task<> MainWindow::signOutThenClose()
{
    QPointer<MainWindow> self(this);
    if (auto* app = qobject_cast<LorevaneApp*>(centralWidget()))
        co_await app->signOutReader();
    if (!self)
        co_return;
    m_readerSignedOut = true;
    close();
    // Hidden windows close without the last-window signal: the application ends here.
    QCoreApplication::quit();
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
