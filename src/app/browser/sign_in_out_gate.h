// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "core/address_rules.h"
#include "core/config.h"

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

#include <deque>

class QTimer;

namespace lorevane {

// Decides whether a sign-in or sign-out address that the library's page navigates to may act. The page's policy
// sees every navigation (those a service worker answers too) and refuses history steps, reloads, the client's own
// loads, frames, other sites' pages and redirect chains through other sites. What it lets through waits a moment
// for the engine's report of the document that asked for it, which refuses other sites' documents; a navigation
// that never leaves as a request of the page (a service worker answers it) passes when the moment is over.
class LOREVANE_APP_EXPORT SignInOutGate : public QObject {
    Q_OBJECT
public:
    explicit SignInOutGate(Config config, QObject* parent = nullptr);

    // Every navigation the page's policy sees, before it starts.
    void onNavigation(const QUrl& url, addressrules::NavigationKind kind, bool mainFrame,
                      const QUrl& shownPage);
    // A navigation's request leaving for the network, with the document that started it.
    void onRequestLeft(const QUrl& url, const QUrl& initiator);

Q_SIGNALS:
    // The address may act (sign the reader in or out).
    void passed(const QUrl& url);

private:
    struct Waiting {
        QUrl key;
        QUrl url;
        QTimer* timer = nullptr;
    };
    struct Report {
        QUrl key;
        QUrl initiator;
        QElapsedTimer age;
    };
    void decide(const QUrl& url, const QUrl& initiator);
    static void logRefusal(addressrules::Refusal refusal);

    Config m_config;
    // The main frame's redirect chain so far.
    addressrules::NavigationKind m_chainKind = addressrules::NavigationKind::Other;
    QUrl m_chainLastHop;
    bool m_chainLeftLibrary = false;
    std::deque<Waiting> m_waiting;
    // A redirect's request is reported before the policy sees it: such reports are kept for a little while.
    std::deque<Report> m_reports;
};

} // namespace lorevane
