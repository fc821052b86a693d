#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace lorevane {

// Runs fn on the global thread pool and awaits it from the calling thread. Its exception reaches the awaiting
// coroutine as it was thrown: QtConcurrent::run alone would hand back a QUnhandledException instead of
// anything that is not a QException.
//
// The future is held in a named variable on purpose: GCC 12 destroys temporaries of a full-expression that
// holds a co_await twice, so `co_await QtConcurrent::run(lambda)` frees the lambda's captures twice.
template <typename F> QCoro::Task<std::invoke_result_t<F&>> runInBackground(F fn)
{
    using R = std::invoke_result_t<F&>;
    auto error = std::make_shared<std::exception_ptr>();
    if constexpr (std::is_void_v<R>) {
        QFuture<void> future = QtConcurrent::run([fn = std::move(fn), error]() mutable {
            try {
                fn();
            } catch (...) {
                *error = std::current_exception();
            }
        });
        co_await future;
        if (*error)
            std::rethrow_exception(*error);
    } else {
        QFuture<std::optional<R>> future = QtConcurrent::run([fn = std::move(fn), error]() mutable {
            try {
                return std::optional<R>(fn());
            } catch (...) {
                *error = std::current_exception();
                return std::optional<R>();
            }
        });
        std::optional<R> result = co_await future;
        if (*error)
            std::rethrow_exception(*error);
        co_return std::move(*result);
    }
}

} // namespace lorevane
