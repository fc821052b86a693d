// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A book store behind BookSync for the screens' tests and the shelf benchmark. Every manager a library's factory
// makes shares that library; every answer comes at least one event-loop turn later, as the real manager's do.
// A screen's call may still be on its way when a test ends: its answer then fails instead of touching the
// library, which has gone with the test.
#include "core/errors.h"
#include "core/lifetime_guard.h"
#include "core/services/book_sync.h"

#include <QMap>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace lorevane::test {

inline QCoro::Task<> later(int ms = 0)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Waits like later(), then fails when the library was destroyed meanwhile.
inline QCoro::Task<> laterWhile(Lifetime alive, int ms = 0)
{
    co_await later(ms);
    if (!alive)
        throw Exception(QStringLiteral("the fake library is gone"));
}

struct FakeLibrary {
    QList<BorrowItem> books;
    QMap<QString, QString> covers; // content code -> cover file
    QString coversDir;             // when set, every book's cover is <coversDir>/<code>.jpg
    bool failList = false;
    bool failClear = false; // clearAllBooks answers that some piece stayed
    QList<int> listDelays;  // ms for the next list reads, in order; then 0
    std::function<void()> onListRead;
    int runMs = 0; // how long a run takes
    // Books a run fetches, one after another (runMs each), reporting as the real manager does; those in
    // `failing` fail, the others join `books`.
    QList<BorrowItem> toFetch;
    QStringList failing;

    QStringList calls; // in order: "start", "list", "cover:<code>", "clear"
    int made = 0;
    int starts = 0;
    int finishes = 0; // runs that ended with their manager still there
    int lists = 0;
    int coverLookups = 0;
    int clears = 0;

    BookSyncFactory factory();

    LifetimeGuard alive; // last
};

class FakeBookSync : public BookSync {
public:
    explicit FakeBookSync(FakeLibrary& library)
        : m_library(library)
    {
        ++m_library.made;
    }

    QCoro::Task<> startInitialDownload() override
    {
        m_library.calls << QStringLiteral("start");
        ++m_library.starts;
        // Like the real manager, a run ends at its next step once its manager is gone.
        const Lifetime manager = m_alive.lifetime();
        const Lifetime library = m_library.alive.lifetime();
        const QList<BorrowItem> fetch = std::exchange(m_library.toFetch, {});
        for (int i = 0; i < fetch.size(); ++i) {
            if (m_events.fetching)
                m_events.fetching(i + 1, int(fetch.size()));
            co_await laterWhile(library, m_library.runMs);
            if (!manager)
                co_return;
            if (m_library.failing.contains(fetch[i].contentCode)) {
                if (m_events.failed)
                    m_events.failed(fetch[i]);
            } else {
                m_library.books << fetch[i];
                if (m_events.stored)
                    m_events.stored(fetch[i]);
            }
        }
        co_await laterWhile(library, fetch.isEmpty() ? m_library.runMs : 0);
        if (manager)
            ++m_library.finishes;
    }

    void setRunEvents(RunEvents events) override { m_events = std::move(events); }

    QCoro::Task<QList<BorrowItem>> getDownloadedBooks() override
    {
        m_library.calls << QStringLiteral("list");
        ++m_library.lists;
        // The list as it is when asked: a slower read answers with what was true when it started.
        const QList<BorrowItem> books = m_library.books;
        const bool fail = m_library.failList;
        co_await laterWhile(m_library.alive.lifetime(),
                            m_library.listDelays.isEmpty() ? 0 : m_library.listDelays.takeFirst());
        if (m_library.onListRead)
            m_library.onListRead();
        if (fail)
            throw FormatException(QStringLiteral("the downloaded-books list does not parse"));
        co_return books;
    }

    QCoro::Task<std::optional<QString>> getLocalCoverFile(QString contentCode) override
    {
        m_library.calls << QStringLiteral("cover:") + contentCode;
        ++m_library.coverLookups;
        std::optional<QString> cover;
        if (const auto it = m_library.covers.constFind(contentCode); it != m_library.covers.cend())
            cover = *it;
        else if (!m_library.coversDir.isEmpty())
            cover = m_library.coversDir + QLatin1Char('/') + contentCode + QStringLiteral(".jpg");
        co_await laterWhile(m_library.alive.lifetime());
        co_return cover;
    }

    QCoro::Task<bool> clearAllBooks() override
    {
        m_library.calls << QStringLiteral("clear");
        ++m_library.clears;
        m_library.books.clear();
        co_await laterWhile(m_library.alive.lifetime());
        co_return !m_library.failClear;
    }

    QCoro::Task<QStringList> removeEndedLoans(std::function<bool(const BorrowItem&)> ended) override
    {
        m_library.calls << QStringLiteral("remove-ended");
        QStringList removed;
        for (const BorrowItem& book : std::as_const(m_library.books))
            if (ended(book))
                removed << book.contentCode;
        m_library.books.erase(
            std::remove_if(m_library.books.begin(), m_library.books.end(),
                           [&](const BorrowItem& b) { return removed.contains(b.contentCode); }),
            m_library.books.end());
        co_await laterWhile(m_library.alive.lifetime());
        co_return removed;
    }

private:
    FakeLibrary& m_library;
    RunEvents m_events;
    LifetimeGuard m_alive; // last
};

inline BookSyncFactory FakeLibrary::factory()
{
    return [this] { return std::make_unique<FakeBookSync>(*this); };
}

} // namespace lorevane::test
