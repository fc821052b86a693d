// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/book_runs.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/pinned_strings.h"

namespace lorevane {

// Runs book synchronisation one pass at a time and passes its progress on as Qt signals. start()
// launches a detached coroutine, which repeats for as long as m_again was set during the pass. The
// manager comes from the factory on the first pass and is kept for later ones.
BookRuns::BookRuns(BookSyncFactory makeManager, QObject* parent)
    : QObject(parent)
    , m_makeManager(std::move(makeManager))
{
}

BookRuns::~BookRuns() = default;

void BookRuns::start()
{
    if (m_running) {
        // A flag, not a count: three calls during one run still give a single extra run.
        m_again = true;
        return;
    }
    m_running = true; // before any wait: a second call meanwhile only asks for one more run
    startDetached(runWhileAsked());
}

QCoro::Task<> BookRuns::runWhileAsked()
{
    const Lifetime alive = m_alive.lifetime();
    do {
        m_again = false;
        emit runStarted();
        try {
            // If the factory throws, m_manager stays null, so the next run tries to make it again.
            if (!m_manager) {
                if (!m_makeManager)
                    throw PlatformException(pinned::error::kChannelError, pinned::error::kNoBookStore);
                m_manager = m_makeManager();
                RunEvents events;
                events.fetching = [this](int current, int total) {
                    m_current = current;
                    m_total = total;
                    emit fetching(current, total);
                };
                events.stored = [this](const BorrowItem& book) { emit bookStored(book.contentCode); };
                events.failed = [this](const BorrowItem& book) { emit bookFailed(book.title); };
                m_manager->setRunEvents(std::move(events));
            }
            co_await m_manager->startInitialDownload();
        } catch (...) {
            // The manager logs its own failures; this is a manager that could not be made.
            if (alive)
                reportUncaughtAsyncError(std::current_exception());
        }
        if (!alive)
            co_return;
        m_current = 0;
        m_total = 0;
        // m_running is still true here, so a slot that calls start() sets m_again and gets another
        // pass.
        emit runFinished();
    } while (m_again && alive);
    if (alive)
        m_running = false;
}

} // namespace lorevane
