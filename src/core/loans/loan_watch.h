// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"
#include "core/loans/loan_terms.h"
#include "core/services/book_sync.h"

#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

namespace lorevane {

class DesktopNotifier;
class Preferences;
class TrustedClock;

// Watches the stored loans while the application runs: an ended loan's book leaves the computer (as a returned
// book does), and a loan that ends within two days is reminded of once a day. It looks at start, after every
// synchronisation run, at each moment a standing changes (a loan's end, the start of its reminder window, the
// library's midnight; at least hourly), and whenever the clock jumps.
class LoanWatch : public QObject {
    Q_OBJECT
public:
    // notifier: none, or remindersOff (a shared computer, where the next person is not the reader), and no
    // reminder is shown.
    LoanWatch(BookSyncFactory books, TrustedClock& clock, QTimeZone libraryZone, Preferences* preferences,
              DesktopNotifier* notifier, bool remindersOff, QObject* parent = nullptr);
    ~LoanWatch() override;

    // The first look, and the looks after it.
    void start();
    // One look now (one more after the one in progress, when one is); ends when it has.
    QCoro::Task<> look();

    // Where a book's loan stands now, by the trusted time.
    loans::LoanStanding standingOf(const BorrowItem& book) const;
    const QTimeZone& libraryZone() const { return m_zone; }
    // When the next look is due (invalid before the first).
    QDateTime nextLook() const { return m_nextLook; }

Q_SIGNALS:
    // These books' loans have ended and they are about to be removed: whatever shows one closes now.
    void loansEnding(const QStringList& contentCodes);
    // These books were taken off the list and removed.
    void loansEnded(const QStringList& contentCodes);
    // A look has ended: standings may have changed.
    void looked();

private:
    QCoro::Task<> lookOnce();
    QCoro::Task<> remind(const QList<BorrowItem>& books, QDateTime now);
    void scheduleAfter(const QList<BorrowItem>& books, const QDateTime& now);
    std::optional<QDateTime> endOf(const BorrowItem& book) const;

    BookSyncFactory m_books;
    TrustedClock& m_clock;
    QTimeZone m_zone;
    Preferences* m_preferences;
    DesktopNotifier* m_notifier;
    bool m_remindersOff;
    QTimer m_timer;
    QDateTime m_nextLook;
    bool m_looking = false;
    bool m_again = false;
    // Removes ended loans; owned here so that its removal stops when the watch goes (before the services do).
    std::unique_ptr<BookSync> m_remover;
    QSet<QString> m_unreadableLogged;
    bool m_noServiceLogged = false;
    bool m_remindersOffLogged = false;
    LifetimeGuard m_alive; // last: ends first
};

} // namespace lorevane
