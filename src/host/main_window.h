// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/config.h"
#include "core/machine_policy.h"
#include "host/platform_services.h"
#include "platform/qt_host_resolver.h"

#include <QMainWindow>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace lorevane {

class Clock;
class DeepLinkProvider;
class ReaderEngine;

// The host's main window: its own frame (1280×800, "Lorevane"), the platform services made before the
// application library runs, the host's deep links, then the application as its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // sharedComputer: by default what IT staff set for the machine. readerEngine: what the viewer opens books
    // with (none: a book shows the message of an unreadable one). clock: the time of day loans are measured by
    // (none: the system's).
    explicit MainWindow(std::optional<QString> initialLink = std::nullopt,
                        Config config = Config::fromBuild(),
                        std::optional<SharedComputerPolicy> sharedComputer = std::nullopt,
                        std::shared_ptr<ReaderEngine> readerEngine = {}, Clock* clock = nullptr);
    ~MainWindow() override;

    PlatformServices platformServices() const { return m_platform.services(); }
    DeepLinkProvider& deepLinks() const { return *m_deepLinks; }
    // Brings the window forward (another launch asked for it).
    void bringToFront();

    // The process is asked to end (a termination signal): the application quits, and on a shared computer the
    // reader is signed out first.
    void endOnSignal(int signalNumber);
    // Before the application ends, whatever ends it (the last window, a signal, the desktop's session): on a
    // shared computer the reader is signed out, waiting a few seconds at most. Runs once.
    void signOutBeforeEnd();

protected:
    // On a shared computer the reader is signed out and wiped before the window really closes.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<> signOutThenClose();

    SharedComputerPolicy m_sharedComputer;
    // The sign-out before the end has begun (it runs once, whichever way the end comes).
    bool m_readerSignedOut = false;
    HostPlatform m_platform;
    QtHostResolver m_resolver;
    DeepLinkProvider* m_deepLinks = nullptr;
};

} // namespace lorevane
