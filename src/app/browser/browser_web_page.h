// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "core/address_rules.h"

#include <QWebEnginePage>

#include <memory>

namespace lorevane {

// The browser screen's page: its fixed configuration, and the one place of the navigation policy.
// Every navigation request, in any frame, is reported and then allowed; a scheme the engine cannot load is
// never handed to another application. Certificate errors are left unanswered on purpose: the engine then
// refuses the certificate and nothing is sent over that connection.
class LOREVANE_APP_EXPORT BrowserWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~BrowserWebPage() override;

    // The settings the screen's web view runs with (see docs/BROWSER.md for the mapping).
    static void configure(QWebEnginePage& page);

Q_SIGNALS:
    // Every navigation request (main frame, sub-frames, redirects), before it starts. Listeners must not
    // block; the navigation is allowed regardless.
    void navigationSubmitted(const QUrl& url, bool isMainFrame);
    // A new document starts loading in the main frame (a main-frame request other than a redirect), emitted
    // after navigationSubmitted. The engine's own load-started report is not used for this: it stays silent
    // when a navigation interrupts a page that is still loading.
    void loadStarting(const QUrl& url);
    // The main frame's navigation is sent on to another address by the server: the page it lands on is there.
    void redirected(const QUrl& url);
    // Every navigation request as the policy sees it (those a service worker answers too): how it came about,
    // the frame, and the page the main frame shows meanwhile.
    void navigationAccepted(const QUrl& url, addressrules::NavigationKind kind, bool isMainFrame,
                            const QUrl& shownPage);
    // A navigation's request leaves for the network (main frame or sub-frame, its redirects too), with the
    // document that started it. Only here does the engine tell the initiator; it never tells it for a navigation
    // a service worker answers.
    void requestLeft(const QUrl& url, const QUrl& initiator);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Console messages go to lorevane.web, masked: any page may print a token it can see.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    class Interceptor;
    std::unique_ptr<Interceptor> m_interceptor;
};

} // namespace lorevane
