// The browser screen's address rules: what the screen does with the addresses the web application visits.
#include "app/browser/in_app_browser.h"

#include "app/browser/browser_web_view.h"
#include "app/ui/notice.h"
#include "core/address_rules.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/capture_guard.h"
#include "core/ports/secure_store.h"
#include "core/services/book_runs.h"
#include "core/services/reader_wipe.h"
#include "core/store/store_layout.h"

namespace lorevane {

namespace {

void log(const QString& line) { qCDebug(lcBrowser).noquote() << line; }

QString describeCurrentError() { return masking::maskText(describeError(std::current_exception())); }
} // namespace

// The bookshelf page gets the list of downloaded books: a second load of the same address with
// "downloaded_books" added. That load passes through here again and then finds the parameter.
QCoro::Task<> CustomInAppBrowser::_handleUrl(QString address, bool libraryPage)
{
    log(QStringLiteral("handle url: ") + masking::maskUrl(address));
    const QUrl url = addressrules::parseAddress(address);
    const addressrules::BookshelfCheck check = addressrules::checkBookshelf(url);
    log(QStringLiteral("uri.path.endsWith('/bookshelf') ") +
        (check.pathEndsWithBookshelf ? QStringLiteral("true") : QStringLiteral("false")));
    log(QStringLiteral("uri.queryParameters['downloaded_books'] ") +
        (check.downloadedBooks ? *check.downloadedBooks : QStringLiteral("null")));
    if (!check.needsDownloadedBooks()) {
        log(QStringLiteral("handle url: not bookshelf or already have downloaded_books"));
        co_return;
    }
    // The reader's list of books goes to the library's own bookshelf only.
    if (!libraryPage) {
        log(QStringLiteral("handle url: a bookshelf that is not the library's is left alone"));
        co_return;
    }

    QPointer<CustomInAppBrowser> self(this);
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
            log(QStringLiteral("handle url: downloaded books empty"));
            co_return;
        }
        const QString next = addressrules::withDownloadedBooks(url, codes);
        log(QStringLiteral("Redirecting to bookshelf with downloaded books: ") + masking::maskUrl(next));
        if (m_webView)
            m_webView->load(QUrl(next));
    } catch (...) {
        log(QStringLiteral("Error adding downloaded books parameter: ") + describeCurrentError());
    }
}

QCoro::Task<> CustomInAppBrowser::_handleToken(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    const std::optional<QString> token = addressrules::signInToken(m_context.config, url);
    if (!token)
        co_return;
    QPointer<CustomInAppBrowser> self(this);
    try {
        co_await m_context.store().write(store::authTokenKey(), *token);
    } catch (...) {
        log(QStringLiteral("Error storing token: ") + describeCurrentError());
        co_return;
    }
    if (!self)
        co_return;
    m_context.runs().start();
}

QCoro::Task<> CustomInAppBrowser::_handleBorrowBook(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    if (!addressrules::isBorrowAddress(url))
        co_return;
    log(QStringLiteral("Starting initial download due to is_borrow parameter"));
    m_context.runs().start();
}

QCoro::Task<> CustomInAppBrowser::_handleScreenshotPrevention(QString address)
{
    QPointer<CustomInAppBrowser> self(this);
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
            log(QStringLiteral("Screenshot prevention enabled for reader page"));
        }
    } else if (m_capturePrevented) {
        const bool unblocked = co_await m_context.capture().unblock();
        if (!self)
            co_return;
        if (unblocked) {
            m_capturePrevented = false;
            log(QStringLiteral("Screenshot prevention disabled"));
        }
    }
}

// Signing out of the web application also removes the stored token and every downloaded book.
QCoro::Task<> CustomInAppBrowser::_handleLogout(QString address)
{
    const QUrl url = addressrules::parseAddress(address);
    if (!addressrules::isSignOutAddress(m_context.config, url))
        co_return;
    QPointer<CustomInAppBrowser> self(this);
    const bool tokenGone = co_await readerwipe::signOut(m_context.store(), m_context.preferences,
                                                        m_context.newBookSync(), m_context.servicesAlive);
    if (!tokenGone && self)
        showNotice(this,
                   tr("Token masuk belum dapat dihapus dari penyimpanan kunci. Semua buku sudah dihapus; "
                      "token akan dihapus saat aplikasi dibuka lagi."));
}

} // namespace lorevane
