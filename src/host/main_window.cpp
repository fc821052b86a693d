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
#include "core/services/reader_session.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

namespace lorevane {

namespace {
// Long enough for the keyring, the books and a web profile of any size; a wipe cut short is finished at the next
// start.
constexpr std::chrono::milliseconds kSignOutDeadline{8000};
} // namespace

MainWindow::MainWindow(std::optional<QString> initialLink, Config config,
                       std::optional<SharedComputerPolicy> sharedComputer,
                       std::shared_ptr<ReaderEngine> readerEngine, Clock* clock)
    : m_sharedComputer(sharedComputer.value_or(SharedComputerPolicy::fromSystem()))
    , m_platform(this, clock)
{
    setWindowTitle(pinned::host::kWindowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorevane.svg")));
    resize(1280, 800);
    m_deepLinks = new DeepLinkProvider(std::move(initialLink), this);
    runApp(*this, m_platform.services(), *m_deepLinks, m_resolver, std::move(config), m_sharedComputer,
           std::move(readerEngine));
    if (m_sharedComputer.enabled)
        qCDebug(lcHost).noquote() << pinned::host::log::kCloseSignsOut;
    // Whatever ends the application, the desktop's session included, the shared computer forgets its reader.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::signOutBeforeEnd);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        qCDebug(lcHost).noquote() << pinned::host::log::kSessionEnds;
        signOutBeforeEnd();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qCDebug(lcHost).noquote() << pinned::host::log::kWindowCloses;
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
    m_readerSignedOut = true;
    if (auto* app = qobject_cast<LorevaneApp*>(centralWidget()))
        if (ReaderSession* session = app->session())
            co_await session->signOutBeforeExit(kSignOutDeadline);
    if (!self)
        co_return;
    close();
    // Hidden windows close without the last-window signal: the application ends here.
    QCoreApplication::quit();
}

void MainWindow::endOnSignal(int signalNumber)
{
    qCDebug(lcHost).noquote() << QString(pinned::host::log::kEndingOnSignal).arg(signalNumber);
    hide();
    // The sign-out runs from aboutToQuit, as for every other end.
    QCoreApplication::quit();
}

void MainWindow::signOutBeforeEnd()
{
    if (!m_sharedComputer.enabled || m_readerSignedOut)
        return;
    auto* app = qobject_cast<LorevaneApp*>(centralWidget());
    ReaderSession* session = app ? app->session() : nullptr;
    if (!session)
        return;
    m_readerSignedOut = true;
    hide();
    // The main loop has ended or is about to: the wipe's steps run in a loop of their own, which the deadline
    // ends in any case.
    struct Wait {
        QEventLoop loop;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    startDetached([](ReaderSession* s, std::shared_ptr<Wait> w) -> QCoro::Task<> {
        co_await s->signOutBeforeExit(kSignOutDeadline);
        w->done = true;
        w->loop.quit();
    }(session, wait));
    if (!wait->done) {
        QTimer::singleShot(kSignOutDeadline + std::chrono::seconds(1), &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
    }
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
