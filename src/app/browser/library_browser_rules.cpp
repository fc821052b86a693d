// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browser screen's address rules: what the screen does with the addresses the web application visits.
#include "app/browser/library_browser.h"

#include "app/browser/browser_web_view.h"
#include "app/pinned_strings.h"
#include "app/ui/dialogs.h"
#include "app/ui/notice.h"
#include "app/ui/reader_notices.h"
#include "core/address_rules.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/capture_guard.h"
#include "core/ports/secure_store.h"
#include "core/services/book_runs.h"
#include "core/services/reader_session.h"
#include "core/services/reader_wipe.h"
#include "core/store/store_layout.h"

#include <QWebEngineView>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace lorevane {

namespace {

void log(const QString& line) { qCDebug(lcBrowser).noquote() << line; }

QString describeCurrentError() { return masking::maskText(describeError(std::current_exception())); }

// The library ends its session when its sign-out page loads: that load finishes (or a few seconds pass) before
// the web data and the view go.
QCoro::Task<bool> clearWebDataAfterLoad(QPointer<QWebEngineView> view, readerwipe::WebDataWipe clear)
{
    for (int waited = 0; view && view->page()->isLoading() && waited < 5000; waited += 50)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (!clear)
        co_return true;
    co_return co_await clear();
}

} // namespace

// The bookshelf page gets the list of downloaded books: a second load of the same address with
// "downloaded_books" added. That load passes through here again and then finds the parameter.
QCoro::Task<> LibraryBrowser::handleUrl(QString address, bool libraryPage)
{
    log(pinned::app::log::kHandleUrl + masking::maskUrl(address));
    const QUrl url = addressrules::parseAddress(address);
    const addressrules::BookshelfCheck check = addressrules::checkBookshelf(url);
    log(pinned::app::log::kPathEndsWithBookshelf +
        (check.pathEndsWithBookshelf ? QStringLiteral("true") : QStringLiteral("false")));
    log(pinned::app::log::kDownloadedBooksParam +
        (check.downloadedBooks ? *check.downloadedBooks : QStringLiteral("null")));
    if (!check.needsDownloadedBooks()) {
        log(pinned::app::log::kNotBookshelf);
        co_return;
    }
    // The reader's list of books goes to the library's own bookshelf only.
    if (!libraryPage) {
        log(pinned::app::log::kForeignBookshelf);
        co_return;
    }

    QPointer<LibraryBrowser> self(this);
    try {
        // A manager of its own for this one query, apart from the screen's.
        const std::unique_ptr<BookSync> manager = m_context.newBookSync();
        const QList<BorrowItem> books = co_await manager->getDownloadedBooks();
        if (!self)
            co_return;
        QStringList codes;
        for (const BorrowItem& book : books)
            codes << book.contentCode;
        if (codes.isEmpty()) {
            log(pinned::app::log::kNoDownloadedBooks);
            co_return;
        }
        const QString next = addressrules::withDownloadedBooks(url, codes);
        log(pinned::app::log::kRedirectingToBookshelf + masking::maskUrl(next));
        if (m_webView)
            m_webView->load(QUrl(next));
    } catch (...) {
        log(pinned::app::log::kDownloadedBooksError + describeCurrentError());
    }
}

QCoro::Task<bool> LibraryBrowser::clearWebDataResumingAt(QPointer<LibraryBrowser> self, QString address,
                                                         readerwipe::WebDataWipe clear)
{
    if (self)
        self->m_resumeUrl = address;
    const bool gone = clear ? co_await clear() : true;
    if (self)
        self->m_resumeUrl.reset();
    co_return gone;
}

QCoro::Task<> LibraryBrowser::handleToken(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    const std::optional<QString> token = addressrules::signInToken(m_context.config, url);
    if (!token)
        co_return;
    QPointer<LibraryBrowser> self(this);
    // Should the previous reader's web data go first, the new view opens this reader's own sign-in address: only
    // the renewal this sign-in causes uses it.
    readerwipe::WebDataWipe resumeHere = [self, address, clear = m_context.clearWebData] {
        return clearWebDataResumingAt(self, address, clear);
    };
    ReaderSession::SwitchQuestion ask = [self](QString incoming) {
        return askToSwitchReader(self, std::move(incoming));
    };
    std::exception_ptr failure;
    ReaderSession::SignIn result = ReaderSession::SignIn::Declined;
    try {
        // Named first: GCC 12 destroys a temporary inside a co_await expression twice.
        QCoro::Task<ReaderSession::SignIn> signingIn =
            m_context.session().signIn(*token, std::move(ask), std::move(resumeHere));
        result = co_await std::move(signingIn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        log(pinned::app::log::kTokenNotStored + masking::maskText(describeError(failure)));
        if (isCredentialStoreFailure(failure))
            showCredentialStoreNotice(this);
        co_return;
    }
    if (result == ReaderSession::SignIn::Declined) {
        qCInfo(lcBrowser).noquote() << pinned::app::log::kWebSignInDeclined;
        co_return;
    }
    m_context.runs().start();
}

QCoro::Task<> LibraryBrowser::handleBorrowBook(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    if (!addressrules::isBorrowAddress(url))
        co_return;
    log(pinned::app::log::kBorrowStartsRun);
    m_context.runs().start();
}

QCoro::Task<> LibraryBrowser::handleScreenshotPrevention(QString address)
{
    QPointer<LibraryBrowser> self(this);
    if (addressrules::isReaderAddress(address)) {
        if (m_capturePrevented)
            co_return;
        CaptureGuard& guard = m_context.capture();
        const bool blocked = co_await guard.block();
        if (!self) {
            // The screen went away while the switch was on its way: nobody else would ever switch it off.
            if (blocked)
                startDetached(guard.unblock());
            co_return;
        }
        if (blocked) {
            m_capturePrevented = true;
            log(pinned::app::log::kCaptureBlocked);
        }
    } else if (m_capturePrevented) {
        const bool unblocked = co_await m_context.capture().unblock();
        if (!self)
            co_return;
        if (unblocked) {
            m_capturePrevented = false;
            log(pinned::app::log::kCaptureAllowed);
        }
    }
}

// Signing out of the web application also removes the stored token and every downloaded book.
QCoro::Task<> LibraryBrowser::handleLogout(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    if (!addressrules::isSignOutAddress(m_context.config, url) || m_signingOut)
        co_return;
    QPointer<LibraryBrowser> self(this);
    m_signingOut = true;
    // Nobody works in the signed-out page while the reader's data goes; the view is made again afterwards.
    if (m_webView)
        m_webView->setEnabled(false);
    readerwipe::WebDataWipe afterLoad = [view = QPointer<QWebEngineView>(m_webView.data()),
                                         clear = m_context.clearWebData] {
        return clearWebDataAfterLoad(view, clear);
    };
    QCoro::Task<readerwipe::Outcome> signingOut = m_context.session().signOut(std::move(afterLoad));
    const readerwipe::Outcome outcome = co_await std::move(signingOut);
    if (!self)
        co_return;
    m_signingOut = false;
    if (const std::optional<QString> problem = signOutProblem(outcome))
        showNotice(this, *problem, 10000);
}

} // namespace lorevane
