// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/browser/library_browser.h"

#include "app/browser/browser_web_page.h"
#include "app/browser/browser_web_view.h"
#include "app/browser/sign_in_out_gate.h"
#include "app/navigator.h"
#include "app/pinned_strings.h"
#include "app/ui/dialogs.h"
#include "app/ui/download_indicator.h"
#include "app/ui/notice.h"
#include "app/ui/page.h"
#include "app/ui/page_stack.h"
#include "core/address_rules.h"
#include "core/async.h"
#include "core/connectivity_probe.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/capture_guard.h"
#include "core/ports/web_view_platform.h"
#include "core/services/book_runs.h"
#include "core/start_url.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace lorevane {

namespace {

// Switching capture prevention off on disposal is best effort: nobody is left to tell.
QCoro::Task<> unblockQuietly(CaptureGuard& guard)
{
    try {
        co_await guard.unblock();
    } catch (...) {
    }
}

} // namespace

LibraryBrowser::LibraryBrowser(const AppContext& context, QString startUrl, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_startUrl(std::move(startUrl))
    , m_currentUrl(m_startUrl)
{
    setObjectName(pinned::app::objects::kBrowser);
    m_area = new QVBoxLayout(this);
    m_area->setContentsMargins(0, 0, 0, 0);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(pinned::app::objects::kBrowserProgress);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(3);
    m_progressBar->setAccessibleName(tr(pinned::app::texts::kPageLoading));

    // The online screen has no title bar: the download indicator sits in a corner over the page.
    m_downloads = new DownloadIndicator(m_context.bookRuns, this);
    m_downloads->setAutoFillBackground(true);
    m_downloads->setMargin(6);
    if (m_context.bookRuns)
        connect(m_context.bookRuns, &BookRuns::fetching, this, &LibraryBrowser::layoutProgressBar);
    if (m_context.webView) {
        connect(m_context.webView, &WebViewPlatform::releaseProfile, this,
                &LibraryBrowser::onProfileReleased);
        connect(m_context.webView, &WebViewPlatform::profileRenewed, this, &LibraryBrowser::onProfileRenewed);
    }

    rebuild();
}

LibraryBrowser::~LibraryBrowser()
{
    // The view goes first, while this object is still whole: it may report events while it shuts down.
    if (m_webView) {
        m_webView->disconnect(this);
        m_webView->webPage()->disconnect(this);
        delete m_webView.data();
    }
    if (m_capturePrevented) {
        try {
            startDetached(unblockQuietly(m_context.capture()));
        } catch (const Error&) {
        }
    }
}

QWebEngineView* LibraryBrowser::webView() const { return m_webView.data(); }

void LibraryBrowser::setStartUrl(const QString& startUrl)
{
    if (startUrl == m_startUrl)
        return;
    m_startUrl = startUrl;
    m_currentUrl = startUrl;
    rebuild();
    // After the rebuild: a view that is shown loads the new address; an empty area opens it when it is
    // recreated.
    // The address asked for, not whatever the page shown reports meanwhile.
    QTimer::singleShot(0, this, [this, startUrl] {
        if (m_webView)
            m_webView->load(QUrl(startUrl));
    });
}

void LibraryBrowser::onBackRequested() { startDetached(handleBackPress()); }

// --- Web view events ---

void LibraryBrowser::onNavigationSubmitted(const QUrl& url, bool isMainFrame)
{
    if (url.isEmpty())
        return;
    const QString text = addressrules::addressText(url);
    // The rules act only for the library's own pages: an address on a library origin, and, for a sub-frame, a
    // main frame that shows a library page too (a foreign page may embed library frames).
    const Config& config = m_context.config;
    const bool libraryPage = config.isLibraryWebOrigin(url) &&
                             (isMainFrame || (m_webView && config.isLibraryWebOrigin(m_webView->url())));
    startDetached(handleUrl(text, libraryPage));
}

void LibraryBrowser::onSignInOrOut(const QUrl& url)
{
    const QString text = addressrules::addressText(url);
    // Each runs up to its first wait before the next one starts, so their log lines keep this order.
    startDetached(handleToken(text));
    startDetached(handleLogout(text));
}

void LibraryBrowser::onLoadStarting(const QUrl& url)
{
    if (url.isEmpty())
        return;
    const QString text = addressrules::addressText(url);
    m_currentUrl = text;
    rebuild();
    startDetached(handleScreenshotPrevention(text));
}

void LibraryBrowser::onRedirected(const QUrl& url)
{
    if (url.isEmpty())
        return;
    // No load start comes for a redirect's target; the reader rule must still see the page the load lands on
    // (the automatic sign-in reaches the second host's reader this way).
    const QString text = addressrules::addressText(url);
    m_currentUrl = text;
    startDetached(handleScreenshotPrevention(text));
}

void LibraryBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    const bool httpAnswer = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const QString text = info.url().isEmpty() ? QString() : addressrules::addressText(info.url());
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: // taken from the page's loadStarting instead
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A load that brought an HTTP response has finished; a failure without one is left to the engine.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !httpAnswer)
            return;
        if (!text.isEmpty()) {
            m_currentUrl = text;
            rebuild();
        }
        // Only the main frame's status arrives here; sub-frames never open the dialog.
        if (httpAnswer && info.errorCode() >= 400)
            startDetached(showLoadErrorDialog());
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    }
}

void LibraryBrowser::onLoadProgress(int percent)
{
    m_progress = percent / 100.0;
    rebuild();
}

void LibraryBrowser::onUrlChanged(const QUrl& url)
{
    if (url.isEmpty())
        return;
    const QString text = addressrules::addressText(url);
    startDetached(handleBorrowBook(text));
    m_currentUrl = text;
    rebuild();
}

void LibraryBrowser::onTitleChanged(const QString& title)
{
    if (!title.isNull())
        rebuild();
}

// --- Rebuild and the offline gate ---

void LibraryBrowser::rebuild()
{
    if (m_probeRunning) {
        m_probeWanted = true;
    } else {
        m_probeRunning = true;
        startDetached(probeConnection());
    }
    m_progressBar->setValue(qRound(m_progress * 100));
    m_progressBar->setVisible(m_progress < 1.0);
    applyGate();
}

QCoro::Task<> LibraryBrowser::probeConnection()
{
    QPointer<LibraryBrowser> self(this);
    for (;;) {
        m_probeWanted = false;
        std::optional<bool> result;
        std::exception_ptr failure;
        try {
            result = co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The gate treats a failed probe as "no result" and shows the page; the failure is still written
            // down.
            qCWarning(lcBrowser).noquote()
                << pinned::app::log::kProbeFailed + masking::maskText(describeError(failure));
        }
        if (!self)
            co_return;
        // A rebuild while this probe ran asked for a newer one: only that one's result counts.
        if (!m_probeWanted) {
            m_probeRunning = false;
            m_online = result;
            applyGate();
            co_return;
        }
    }
}

void LibraryBrowser::applyGate()
{
    if (m_online == false && !m_retryRequested) {
        removeWebView();
        QTimer::singleShot(0, this, [this] { startDetached(showLoadErrorDialog()); });
    } else {
        m_retryRequested = false;
        showWebView();
    }
    Q_EMIT rebuilt();
}

void LibraryBrowser::showWebView()
{
    if (m_webView || m_unavailable || m_profileReleased)
        return;
    // A profile being renewed (the reader's data going) comes back soon: the view is made then.
    if (m_context.webView && m_context.webView->renewing()) {
        m_profileReleased = true;
        return;
    }
    QWebEngineProfile* profile = nullptr;
    try {
        profile = AppContext::require(m_context.webView, pinned::app::error::kWebView).profile();
    } catch (const Error& e) {
        qCWarning(lcBrowser).noquote() << pinned::app::log::kWebViewUnavailable + e.description();
        m_unavailable = new QLabel(masking::maskUrl(m_currentUrl), this);
        m_area->addWidget(m_unavailable);
        return;
    }

    auto* view = new BrowserWebView(profile, this);
    view->setObjectName(pinned::app::objects::kBrowserWebView);
    view->setAccessibleName(tr(pinned::app::texts::kWebPageName));
    BrowserWebPage* page = view->webPage();
    connect(page, &BrowserWebPage::navigationSubmitted, this, &LibraryBrowser::onNavigationSubmitted);
    // Sign-in and sign-out act only for what the library's own page asked for.
    auto* gate = new SignInOutGate(m_context.config, view);
    connect(page, &BrowserWebPage::navigationAccepted, gate, &SignInOutGate::onNavigation);
    connect(page, &BrowserWebPage::requestLeft, gate, &SignInOutGate::onRequestLeft);
    connect(gate, &SignInOutGate::passed, this, &LibraryBrowser::onSignInOrOut);
    connect(page, &BrowserWebPage::loadStarting, this, &LibraryBrowser::onLoadStarting);
    connect(page, &BrowserWebPage::redirected, this, &LibraryBrowser::onRedirected);
    // Element full screen only for the library's own pages; the reader is told how to leave it.
    const Config config = m_context.config;
    view->setFullScreenAllowed([config](const QUrl& origin) { return config.isLibraryWebOrigin(origin); });
    connect(view, &BrowserWebView::fullScreenEntered, this,
            [this] { showNotice(this, tr(pinned::app::texts::kFullScreenExit), 3000); });
    connect(page, &QWebEnginePage::loadingChanged, this, &LibraryBrowser::onLoadingChanged);
    connect(page, &QWebEnginePage::loadProgress, this, &LibraryBrowser::onLoadProgress);
    connect(page, &QWebEnginePage::urlChanged, this, &LibraryBrowser::onUrlChanged);
    connect(page, &QWebEnginePage::titleChanged, this, &LibraryBrowser::onTitleChanged);
    m_webView = view;
    m_area->addWidget(view);
    if (isVisible())
        focusMainControl(view);
    m_progressBar->raise();
    m_downloads->raise();
    // A view made again after the network came back opens the last address seen, not the start address.
    view->load(QUrl(m_currentUrl));
}

void LibraryBrowser::removeWebView()
{
    if (!m_webView)
        return;
    BrowserWebView* view = m_webView.data();
    m_webView.clear();
    view->webPage()->disconnect(this);
    m_area->removeWidget(view);
    view->hide();
    // Later, not now: this may run inside one of the view's own signals.
    view->deleteLater();
}

void LibraryBrowser::onProfileReleased()
{
    m_profileReleased = true;
    m_viewReleased = m_viewReleased || m_webView;
    removeWebView();
}

void LibraryBrowser::onProfileRenewed()
{
    m_profileReleased = false;
    // Nothing of the last page comes back: the start page, signed out, or the next reader's own sign-in (with
    // the start address's platform parameters, as the web application expects them on its first page). A screen
    // made while the profile was renewed had no page yet: it opens its own.
    if (std::exchange(m_viewReleased, false) || m_resumeUrl)
        m_currentUrl = composeStartUrl(m_context.config, m_resumeUrl);
    m_progress = 0.0;
    rebuild();
}

void LibraryBrowser::layoutProgressBar()
{
    m_progressBar->setGeometry(0, 0, width(), 3);
    m_downloads->adjustSize();
    m_downloads->move(8, height() - m_downloads->height() - 8);
}

void LibraryBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The web view is the screen's main control: the keys go to the library's page from the start.
    if (m_webView)
        focusMainControl(m_webView);
}

void LibraryBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutProgressBar();
}

// --- Back, exit and the load-error dialog ---

QCoro::Task<> LibraryBrowser::handleBackPress()
{
    QPointer<LibraryBrowser> self(this);
    const QUrl current = addressrules::parseAddress(m_currentUrl);
    if (addressrules::isWebAppHomePath(current)) {
        // The answer stands even if this screen was replaced while the dialog was open.
        ReaderSession* session = m_context.readerSession;
        const QPointer<QWidget> window = this->window();
        const bool confirmed = co_await confirmExit();
        if (confirmed)
            co_await signOutThenExit(window, session);
        co_return;
    }
    if (!goBack() && m_webView)
        m_webView->load(QUrl(m_context.config.webAppBaseUrl()));
}

bool LibraryBrowser::goBack()
{
    if (!m_webView || !m_webView->history()->canGoBack())
        return false;
    m_webView->back();
    return true;
}

QCoro::Task<bool> LibraryBrowser::confirmExit() { return showExitConfirmation(this); }

QCoro::Task<> LibraryBrowser::showLoadErrorDialog()
{
    if (m_errorDialogShowing)
        co_return;
    m_errorDialogShowing = true;
    QPointer<LibraryBrowser> self(this);
    ChoiceDialogOptions options;
    options.title = tr(pinned::app::texts::kLoadErrorTitle);
    options.text = tr(pinned::app::texts::kLoadErrorText);
    options.buttons = {tr(pinned::app::texts::kRetry), tr(pinned::app::texts::kOpenOffline)};
    options.dismissible = false;
    const std::optional<int> answer = co_await showChoiceDialog(this, std::move(options));
    if (!self)
        co_return;
    m_errorDialogShowing = false;
    if (answer == 0)
        co_await retryAfterLoadError();
    else if (answer == 1)
        openOfflineBookshelf();
}

QCoro::Task<> LibraryBrowser::retryAfterLoadError()
{
    QPointer<LibraryBrowser> self(this);
    const bool online =
        co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
    if (!self)
        co_return;
    if (!online) {
        startDetached(showLoadErrorDialog());
        co_return;
    }
    // The retry's own probe is the newest result: view events that rebuild before the next probe completes
    // must not remove the view again on the strength of the old offline result.
    m_online = true;
    m_retryRequested = true;
    rebuild();
}

void LibraryBrowser::openOfflineBookshelf()
{
    PageStack* stack = PageStack::of(this);
    if (!stack)
        throw Exception(pinned::app::error::kBrowserOffStack);
    m_context.screens().showBookshelf(*stack);
}

} // namespace lorevane
