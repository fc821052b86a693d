// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/loans/loan_watch.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/loans/clock.h"
#include "core/loans/trusted_clock.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/pinned_strings.h"
#include "core/ports/desktop_notifier.h"
#include "core/ports/preferences.h"
#include "core/store/store_layout.h"

#include <algorithm>

namespace lorevane {

namespace {

void log(const QString& line) { qCDebug(lcSync).noquote() << masking::maskText(line); }

// However far the next change is, a look at least this often: a computer that slept or a clock set forward
// is caught up with soon.
constexpr qint64 kLongestWaitMs = 3600 * 1000;
// Looks come this long after the moment: a look a moment too soon would find nothing and wait again.
constexpr qint64 kLateByMs = 500;

} // namespace

LoanWatch::LoanWatch(BookSyncFactory books, TrustedClock& clock, QTimeZone libraryZone,
                     Preferences* preferences, DesktopNotifier* notifier, bool remindersOff, QObject* parent)
    : QObject(parent)
    , m_books(std::move(books))
    , m_clock(clock)
    , m_zone(std::move(libraryZone))
    , m_preferences(preferences)
    , m_notifier(notifier)
    , m_remindersOff(remindersOff)
{
    m_timer.setSingleShot(true);
    // A coarse timer may be minutes off over an hour's wait; a loan ends when it ends.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { startDetached(look()); });
    connect(&clock.local(), &Clock::jumped, this, [this] { startDetached(look()); });
}

LoanWatch::~LoanWatch() = default;

void LoanWatch::start() { startDetached(look()); }

std::optional<QDateTime> LoanWatch::endOf(const BorrowItem& book) const
{
    return loans::parseLoanEnd(book.returningDate, m_zone);
}

loans::LoanStanding LoanWatch::standingOf(const BorrowItem& book) const
{
    return loans::standingAt(endOf(book), m_clock.now(), m_zone);
}

QCoro::Task<> LoanWatch::look()
{
    if (m_looking) {
        m_again = true;
        co_return;
    }
    const Lifetime alive = m_alive.lifetime();
    m_looking = true;
    do {
        m_again = false;
        try {
            co_await lookOnce();
        } catch (...) {
            if (!alive)
                co_return;
            m_looking = false;
            // A list that could not be read is looked at again later.
            m_timer.start(int(kLongestWaitMs));
            throw;
        }
        if (!alive)
            co_return;
    } while (m_again);
    m_looking = false;
}

QCoro::Task<> LoanWatch::lookOnce()
{
    const Lifetime alive = m_alive.lifetime();
    if (!m_books)
        co_return;
    QList<BorrowItem> books;
    {
        std::unique_ptr<BookSync> sync = m_books();
        books = co_await sync->getDownloadedBooks();
    }
    if (!alive)
        co_return;
    const QDateTime now = m_clock.now();

    QStringList ended;
    for (const BorrowItem& book : std::as_const(books)) {
        const std::optional<QDateTime> end = endOf(book);
        if (!end && !m_unreadableLogged.contains(book.contentCode)) {
            m_unreadableLogged.insert(book.contentCode);
            log(QString(pinned::log::kLoanEndUnreadable).arg(book.contentCode, book.returningDate));
        }
        if (end && *end <= now)
            ended << book.contentCode;
    }
    if (!ended.isEmpty()) {
        for (const QString& code : std::as_const(ended))
            log(QString(pinned::log::kLoanEndedRemoving).arg(code));
        Q_EMIT loansEnding(ended);
        if (!m_remover)
            m_remover = m_books();
        // Judged again when the list is read in turn with the runs: a renewal a run has just stored stands.
        std::function<bool(const BorrowItem&)> hasEnded = [this, alive](const BorrowItem& book) {
            const std::optional<QDateTime> end = alive ? endOf(book) : std::nullopt;
            return end && *end <= m_clock.now();
        };
        const QStringList removed = co_await m_remover->removeEndedLoans(std::move(hasEnded));
        if (!alive)
            co_return;
        books.erase(std::remove_if(books.begin(), books.end(),
                                   [&](const BorrowItem& b) { return removed.contains(b.contentCode); }),
                    books.end());
        if (!removed.isEmpty())
            Q_EMIT loansEnded(removed);
    }
    co_await remind(books, now);
    if (!alive)
        co_return;
    scheduleAfter(books, m_clock.now());
    Q_EMIT looked();
}

QCoro::Task<> LoanWatch::remind(const QList<BorrowItem>& books, QDateTime now)
{
    const Lifetime alive = m_alive.lifetime();
    const QString today = now.toTimeZone(m_zone).date().toString(Qt::ISODate);
    for (const BorrowItem& book : books) {
        if (!loans::endsSoon(endOf(book), now))
            continue;
        if (m_remindersOff) {
            if (!m_remindersOffLogged)
                log(pinned::log::kNoRemindersOnSharedComputer);
            m_remindersOffLogged = true;
            co_return;
        }
        const QString key = store::loanRemindedKey(book.contentCode);
        if (!m_notifier || !m_preferences || m_preferences->getString(key) == today)
            continue;
        const QString when =
            book.returningDateFormatted.isEmpty() ? book.returningDate : book.returningDateFormatted;
        try {
            co_await m_notifier->notify(tr("Masa pinjam hampir berakhir"),
                                        tr("%1 harus dikembalikan %2.").arg(book.title, when));
            if (!alive)
                co_return;
            co_await m_preferences->setString(key, today);
            log(QString(pinned::log::kLoanReminded).arg(book.contentCode, when));
        } catch (...) {
            if (!alive)
                co_return;
            // No service now: tried again at the next look, said once.
            if (!m_noServiceLogged)
                log(pinned::log::kNoNotificationService + describeError(std::current_exception()));
            m_noServiceLogged = true;
            co_return;
        }
        if (!alive)
            co_return;
    }
}

void LoanWatch::scheduleAfter(const QList<BorrowItem>& books, const QDateTime& now)
{
    QDateTime next = now.addMSecs(kLongestWaitMs);
    const auto consider = [&](const QDateTime& moment) {
        if (moment.isValid() && moment > now && moment < next)
            next = moment;
    };
    // Standings change with the library's day, and the reminder of a day is due then.
    consider(now.toTimeZone(m_zone).date().addDays(1).startOfDay(m_zone).toUTC());
    for (const BorrowItem& book : books) {
        if (const std::optional<QDateTime> end = endOf(book)) {
            consider(*end);
            consider(end->addSecs(-loans::kRemindWithinSecs));
        }
    }
    m_nextLook = next;
    m_timer.start(int(std::min<qint64>(now.msecsTo(next) + kLateByMs, kLongestWaitMs + kLateByMs)));
}

} // namespace lorevane
