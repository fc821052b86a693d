// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace lorevane {

// Where failures of work that nobody awaits end up: one warning line through lorevane.shell,
// "Uncaught asynchronous error: " + the error's (masked) description. Never stops the application.
void reportUncaughtAsyncError(std::exception_ptr error);

// Completes in a later turn of the event loop: for steps that must never complete inside the caller's own step.
QCoro::Task<> nextEventLoopTurn();

namespace detail {
template <typename T>
QCoro::Task<> guardDetached(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
    }
}
} // namespace detail

// Starts a task without waiting for it. Its failure, if any, is reported once as an uncaught asynchronous error.
template <typename T>
void startDetached(QCoro::Task<T>&& task)
{
    detail::guardDetached(std::move(task));
}

} // namespace lorevane
