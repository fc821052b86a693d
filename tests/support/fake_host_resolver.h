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

    QCoro::Task<QList<QHostAddress>> lookup(QString hostName) override
    {
        ++lookups;
        // Taken before the wait: a lookup still pending when its test ends must not touch the resolver
        // afterwards (the next test's resolver may live at the same address).
        const auto answerNow = answer;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        co_return answerNow(hostName);
    }

    static QList<QHostAddress> offline(const QString& host)
    {
        throw SocketException(QStringLiteral("Failed host lookup: '%1'").arg(host));
    }
};

} // namespace lorevane::test
