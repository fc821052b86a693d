// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"
#include "core/address_rules.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace lorevane {

class DownloadIndicator;

class BrowserWebView;

// The online screen: the library's web application in an embedded web view that fills the screen, with a thin
// progress bar over its top edge while a page loads. It watches every address the web application visits
// (sign-in token, new loan, bookshelf, reader, sign-out), re-probes the network on every rebuild and offers a
// retry or the offline bookshelf when the network is gone or the page answers with an HTTP error.
class LOREVANE_APP_EXPORT LibraryBrowser : public QWidget {
    Q_OBJECT
public:
    LibraryBrowser(const AppContext& context, QString startUrl, QWidget* parent = nullptr);
    ~LibraryBrowser() override;

    const QString& startUrl() const { return m_startUrl; }
    // A new start address from the home page: the screen keeps its state and loads it in its web view.
    void setStartUrl(const QString& startUrl);

    // A back request refused by the screen: history back, the web application's home, or the exit question.
    void onBackRequested();

    // The address of the page last seen, the load progress (0.0 to 1.0) and the guards, as the screen holds
    // them.
    const QString& currentUrl() const { return m_currentUrl; }
    double progress() const { return m_progress; }
    bool capturePrevented() const { return m_capturePrevented; }
    bool errorDialogShowing() const { return m_errorDialogShowing; }
    // The web view while it is shown; null while the area is empty (offline) or no web engine is available.
    QWebEngineView* webView() const;

Q_SIGNALS:
    // After every rebuild and every gate evaluation.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Web view events.
    void onNavigationSubmitted(const QUrl& url, bool isMainFrame);
    // A sign-in or sign-out address that the library's page asked for (SignInOutGate).
    void onSignInOrOut(const QUrl& url);
    void onLoadStarting(const QUrl& url);
    void onRedirected(const QUrl& url);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onLoadProgress(int percent);
    void onUrlChanged(const QUrl& url);
    void onTitleChanged(const QString& title);

    // Rebuild: a new probe, the progress bar and the offline gate.
    void rebuild();
    void applyGate();
    QCoro::Task<> probeConnection();
    void showWebView();
    void removeWebView();
    void layoutProgressBar();
    // The web profile is dropped with the reader's data: the view goes now, and comes back on the start page (or
    // the address that signed the next reader in) once a new profile is there.
    void onProfileReleased();
    void onProfileRenewed();

    // Address rules (library_browser_rules.cpp).
    // libraryPage: the address is a library page in a trusted frame; elsewhere the bookshelf is left alone.
    QCoro::Task<> handleUrl(QString address, bool libraryPage = true);
    QCoro::Task<> handleToken(QString address);
    QCoro::Task<> handleBorrowBook(QString address);
    QCoro::Task<> handleScreenshotPrevention(QString address);
    QCoro::Task<> handleLogout(QString address);
    // The web data wipe of this screen's own sign-in: the view made after the renewal opens address.
    static QCoro::Task<bool> clearWebDataResumingAt(QPointer<LibraryBrowser> self, QString address,
                                                    readerwipe::WebDataWipe clear);

    // Back, exit and the load-error dialog.
    QCoro::Task<> handleBackPress();
    bool goBack();
    QCoro::Task<bool> confirmExit();
    QCoro::Task<> showLoadErrorDialog();
    QCoro::Task<> retryAfterLoadError();
    void openOfflineBookshelf();

    const AppContext& m_context;
    QString m_startUrl;
    QString m_currentUrl;
    double m_progress = 0.0;
    bool m_retryRequested = false;
    bool m_errorDialogShowing = false;
    bool m_capturePrevented = false;
    // The shown web view, which is also its controller: removing the view clears it, so operations on a
    // removed view do nothing and "can go back" answers no.
    QPointer<BrowserWebView> m_webView;
    // Between the profile's release and its renewal no view may be made.
    bool m_profileReleased = false;
    // This screen's view went with the released profile (its page does not come back).
    bool m_viewReleased = false;
    // Where a view made after the renewal opens, when not the start page.
    std::optional<QString> m_resumeUrl;
    bool m_signingOut = false;

    // The connectivity result last taken (none before the first probe completes, or after a probe error). One
    // probe runs at a time; rebuilds meanwhile ask for one more, whose result alone counts.
    std::optional<bool> m_online;
    bool m_probeRunning = false;
    bool m_probeWanted = false;

    QVBoxLayout* m_area = nullptr;
    QProgressBar* m_progressBar = nullptr;
    DownloadIndicator* m_downloads = nullptr;
    QLabel* m_unavailable = nullptr;
};

} // namespace lorevane
