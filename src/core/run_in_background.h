// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace lorevane {

// Starts fn on a thread pool without awaiting it; the future's result is the error fn threw, or null. For work
// that is kept in flight and polled (the book writer's batches) rather than awaited at once. QtConcurrent::run
// alone would hand back a QUnhandledException instead of anything that is not a QException.
template <typename F>
QFuture<std::exception_ptr> startInBackground(QThreadPool* pool, F fn)
{
    return QtConcurrent::run(pool, [fn = std::move(fn)]() mutable -> std::exception_ptr {
        try {
            fn();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

// Runs fn on a thread pool (the global one unless given) and awaits it from the calling thread. Its result is
// moved, never copied, to the awaiting coroutine (a QFuture hands out copies, and a deep copy of a large document
// on the UI thread would undo the point of working elsewhere), and its exception arrives as it was thrown.
//
// The future is held in a named variable on purpose: GCC 12 destroys temporaries of a full-expression that
// holds a co_await twice, so `co_await QtConcurrent::run(lambda)` frees the lambda's captures twice. Callers
// name the task for the same reason when they pass a capturing lambda.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(QThreadPool* pool, F fn)
{
    using R = std::invoke_result_t<F&>;
    auto value = std::make_shared<std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>>();
    QFuture<std::exception_ptr> job = startInBackground(pool, [fn = std::move(fn), value]() mutable {
        if constexpr (std::is_void_v<R>)
            fn();
        else
            value->emplace(fn());
    });
    co_await job;
    if (const std::exception_ptr error = job.result())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(**value);
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(F fn)
{
    return runInBackground(QThreadPool::globalInstance(), std::move(fn));
}

} // namespace lorevane
