// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/browser/sign_in_out_gate.h"

#include "app/pinned_strings.h"
#include "core/logging.h"

#include <QTimer>

namespace lorevane {

namespace {

// How long a navigation waits for the engine's report of who asked for it: the report follows within a few
// milliseconds, even under the sanitizers; one that a service worker answers never has one.
constexpr int kReportWaitMs = 1500;
// How long a report that came first is kept.
constexpr qint64 kReportKeptMs = 5000;
constexpr std::size_t kReportsKept = 32;

QUrl keyOf(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

} // namespace

SignInOutGate::SignInOutGate(Config config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
{
}

void SignInOutGate::onNavigation(const QUrl& url, addressrules::NavigationKind kind, bool mainFrame,
                                 const QUrl& shownPage)
{
    using addressrules::NavigationKind;
    addressrules::NavigationStep step{kind, mainFrame, shownPage, false};
    if (mainFrame) {
        if (kind != NavigationKind::Redirect) {
            m_chainKind = kind;
            m_chainLeftLibrary = false;
        } else {
            // Every address of the chain before this one counts; a chain begun elsewhere never does.
            m_chainLeftLibrary = m_chainLeftLibrary || !m_config.isLibraryWebOrigin(m_chainLastHop);
            step.kind = m_chainKind;
            step.chainLeftLibrary = m_chainLeftLibrary;
        }
        m_chainLastHop = url;
    }
    if (!addressrules::signInToken(m_config, url) && !addressrules::isSignOutAddress(m_config, url))
        return;
    const addressrules::Refusal refusal = addressrules::signInOrOutRefusal(m_config, step);
    if (refusal != addressrules::Refusal::None) {
        logRefusal(refusal);
        return;
    }

    const QUrl key = keyOf(url);
    for (auto it = m_reports.begin(); it != m_reports.end(); ++it) {
        if (it->key == key && it->age.elapsed() < kReportKeptMs) {
            const QUrl initiator = it->initiator;
            m_reports.erase(it);
            decide(url, initiator);
            return;
        }
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    m_waiting.push_back({key, url, timer});
    connect(timer, &QTimer::timeout, this, [this, timer] {
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->timer == timer) {
                const QUrl url = it->url;
                m_waiting.erase(it);
                timer->deleteLater();
                Q_EMIT passed(url);
                return;
            }
        }
    });
    timer->start(kReportWaitMs);
}

void SignInOutGate::onRequestLeft(const QUrl& url, const QUrl& initiator)
{
    const QUrl key = keyOf(url);
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->key == key) {
            const QUrl waitingUrl = it->url;
            it->timer->deleteLater();
            m_waiting.erase(it);
            decide(waitingUrl, initiator);
            return;
        }
    }
    if (!addressrules::signInToken(m_config, url) && !addressrules::isSignOutAddress(m_config, url))
        return;
    Report report{key, initiator, {}};
    report.age.start();
    m_reports.push_back(std::move(report));
    while (m_reports.size() > kReportsKept)
        m_reports.pop_front();
}

void SignInOutGate::decide(const QUrl& url, const QUrl& initiator)
{
    if (addressrules::isForeignInitiator(m_config, initiator)) {
        logRefusal(addressrules::Refusal::ForeignInitiator);
        return;
    }
    Q_EMIT passed(url);
}

void SignInOutGate::logRefusal(addressrules::Refusal refusal)
{
    // Info, not debug: a release build's log shows why a sign-in or sign-out did nothing.
    qCInfo(lcBrowser).noquote() << QString(pinned::app::log::kRefusedSignInOrOut)
                                       .arg(pinned::app::log::kUnaskedSignInOrOut,
                                            addressrules::describeRefusal(refusal));
}

} // namespace lorevane
