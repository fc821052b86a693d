#pragma once

#include "core/errors.h"
#include "platform/host_resolver.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <functional>

namespace lorevane::test {

// Answers lookups from a function, one event-loop turn later, so callers see a real asynchronous completion.
class FakeHostResolver : public HostResolver {
public:
    std::function<QList<QHostAddress>(const QString&)> answer = [](const QString&) {
        return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    };
    int lookups = 0;

    // The answer is taken at once and delivered a turn later, so a lookup outliving this resolver is harmless.
    QCoro::Task<QList<QHostAddress>> lookup(QString hostName) override
    {
        ++lookups;
        QList<QHostAddress> result;
        std::exception_ptr error;
        try {
            result = answer(hostName);
        } catch (...) {
            error = std::current_exception();
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        if (error)
            std::rethrow_exception(error);
        co_return result;
    }

    static QList<QHostAddress> offline(const QString& host)
    {
        throw SocketException(QStringLiteral("Failed host lookup: '%1'").arg(host));
    }
};

} // namespace lorevane::test
