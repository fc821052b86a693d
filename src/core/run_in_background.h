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

// Runs fn on a thread pool (the global one unless given) and awaits it from the calling thread. Its result is
// moved, never copied, to the awaiting coroutine (a QFuture hands out copies, and a deep copy of a large document
// on the UI thread would undo the point of working elsewhere), and its exception arrives as it was thrown:
// QtConcurrent::run alone would hand back a QUnhandledException instead of anything that is not a QException.
//
// The future is held in a named variable on purpose: GCC 12 destroys temporaries of a full-expression that
// holds a co_await twice, so `co_await QtConcurrent::run(lambda)` frees the lambda's captures twice. Callers
// name the task for the same reason when they pass a capturing lambda.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(QThreadPool* pool, F fn)
{
    using R = std::invoke_result_t<F&>;
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> future = QtConcurrent::run(pool, [fn = std::move(fn), outcome]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                outcome->value.emplace(fn());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome->value);
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(F fn)
{
    return runInBackground(QThreadPool::globalInstance(), std::move(fn));
}

} // namespace lorevane
