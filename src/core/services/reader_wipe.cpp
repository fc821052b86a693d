#include "core/services/reader_wipe.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/preferences.h"
#include "core/ports/secure_store.h"
#include "core/services/book_sync.h"
#include "core/store/store_layout.h"

namespace lorevane::readerwipe {

namespace {

void log(const QString& line) { qCDebug(lcSync).noquote() << masking::maskText(line); }

// True when the token is gone.
QCoro::Task<bool> removeToken(SecureStore& store)
{
    try {
        co_await store.remove(store::authTokenKey());
        co_return true;
    } catch (...) {
        log(QStringLiteral("Error removing the sign-in token; the books are wiped all the same: ") +
            describeError(std::current_exception()));
        co_return false;
    }
}

} // namespace

QString pendingKey() { return QStringLiteral("wipe_pending"); }

QCoro::Task<bool> signOut(SecureStore& store, Preferences* preferences, std::unique_ptr<BookSync> books,
                          Lifetime alive)
{
    if (preferences)
        co_await preferences->setString(pendingKey(), QStringLiteral("1"));
    if (!alive)
        co_return false;
    const bool tokenGone = co_await removeToken(store);
    if (!alive)
        co_return false;
    co_await books->clearAllBooks();
    if (!alive)
        co_return false;
    if (preferences && tokenGone)
        co_await preferences->remove(pendingKey());
    co_return tokenGone;
}

QCoro::Task<> finishAtStart(SecureStore& store, Preferences* preferences, std::unique_ptr<BookSync> books,
                            Lifetime alive)
{
    if (preferences && preferences->getString(pendingKey())) {
        log(QStringLiteral("Finishing a sign-out that was cut short"));
        co_await signOut(store, preferences, std::move(books), alive);
        co_return;
    }
    const std::optional<QString> token = co_await store.read(store::authTokenKey());
    if (!alive)
        co_return;
    if (!token || token->isEmpty())
        co_await books->clearAllBooks();
}

} // namespace lorevane::readerwipe
