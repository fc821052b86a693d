// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace lorevane::test {

// Runs the event loop until cond holds or the deadline passes; answers cond's last value.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Runs a task to its end on the event loop and gives its value, or rethrows its error. Unlike QCoro::waitFor
// it returns when the task fails, and it gives up (throws) after timeoutMs.
template <typename T>
T await(QCoro::Task<T>&& task, int timeoutMs = 30000)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, auto& result, std::exception_ptr& error, bool& done) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                result = true;
            } else {
                result = co_await std::move(t);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }(std::move(task), result, error, done);
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Runs a task that must fail with an error of type E and gives that error; throws when it succeeds or fails with
// an error of another type (which then reaches the test as itself).
template <typename E, typename T>
E expectFailure(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (const E& e) {
        return e;
    }
    throw std::runtime_error("the task did not fail with the expected error type");
}

} // namespace lorevane::test
