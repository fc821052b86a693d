// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace lorevane {

// A lock for asynchronous steps on the UI thread: holders keep it across their waits; others queue in order.
class AsyncMutex {
public:
    // Owns one hold on the mutex. It can be moved but not copied, so a hold is released by one
    // owner. It keeps a plain pointer, so the mutex must outlive it.
    class Lock {
    public:
        Lock() = default;
        // Adopts a hold that is already taken; it does not lock anything itself.
        explicit Lock(AsyncMutex* mutex)
            : m_mutex(mutex)
        {
        }
        Lock(Lock&& other) noexcept
            : m_mutex(std::exchange(other.m_mutex, nullptr))
        {
        }
        Lock& operator=(Lock&& other) noexcept
        {
            // Gives up the hold this object has before it takes over the other one, so neither is
            // lost.
            release();
            m_mutex = std::exchange(other.m_mutex, nullptr);
            return *this;
        }
        ~Lock() { release(); }
        void release()
        {
            // The pointer is cleared first, so a second release(), or the destructor after one,
            // does nothing.
            if (auto* m = std::exchange(m_mutex, nullptr))
                m->unlock();
        }

    private:
        AsyncMutex* m_mutex = nullptr;
    };

    QCoro::Task<Lock> lock()
    {
        if (!m_locked) {
            m_locked = true;
            co_return Lock(this);
        }
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> turn = promise->future();
        m_waiters.push_back(std::move(promise));
        co_await turn;
        co_return Lock(this); // the lock was handed over still held
    }

    bool isLocked() const { return m_locked; }

private:
    // With waiters queued, m_locked stays true. If A releases while B waits, a newcomer C that
    // calls lock() before B resumes still finds it locked and queues behind B.
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        auto next = std::move(m_waiters.front());
        m_waiters.pop_front();
        next->finish();
    }

    bool m_locked = false;
    std::deque<std::shared_ptr<QPromise<void>>> m_waiters;
};

} // namespace lorevane
