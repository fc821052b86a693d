// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"
#include "core/services/book_sync.h"

#include <QObject>

#include <memory>

namespace lorevane {

// The application's one place for synchronisation runs. Screens ask for a run and watch it; the run belongs to
// this object, so it goes on when the screen that asked is replaced or destroyed.
class BookRuns : public QObject {
    Q_OBJECT
public:
    explicit BookRuns(BookSyncFactory makeManager, QObject* parent = nullptr);
    ~BookRuns() override;

    // Starts a run, or when one is going, one more after it: a book borrowed during a run is fetched by the
    // next, not dropped.
    void start();
    bool isRunning() const { return m_running; }
    // The book the run is fetching now and how many it has to fetch; 0 and 0 when it fetches none.
    int fetchingNow() const { return m_current; }
    int fetchingTotal() const { return m_total; }

signals:
    void runStarted();
    void runFinished();
    void fetching(int current, int total);
    // A book the run stored (the list now names it), and one it could not store.
    void bookStored(const QString& contentCode);
    void bookFailed(const QString& title);

private:
    QCoro::Task<> runWhileAsked();

    BookSyncFactory m_makeManager;
    std::unique_ptr<BookSync> m_manager; // made on the first run
    bool m_running = false;
    bool m_again = false;
    int m_current = 0;
    int m_total = 0;
    LifetimeGuard m_alive; // last: ends first
};

} // namespace lorevane
