// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/errors.h"
#include "core/ports/host_resolver.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <functional>

namespace lorevane::test {

// Answers lookups from a function, one event-loop turn later, so callers see a real asynchronous completion.
class FakeHostResolver : public HostResolver {
public:
    std::function<QList<QHostAddress>(const QString&)> answer = [](const QString&) {
        return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    };
    int lookups = 0;
    int delayMs = 0; // how long each answer takes; 0: one event-loop turn
    // Lookups that have completed, with addresses or an error; shared so a late lookup never touches a dead resolver.
    std::shared_ptr<int> answered = std::make_shared<int>(0);
    bool idle() const { return *answered == lookups; }
    // The most lookups that were waiting for their answer at one time.
    int mostInFlight = 0;

    // The answer is taken at once and delivered a turn later, so a lookup outliving this resolver is harmless.
    QCoro::Task<QList<QHostAddress>> lookup(QString hostName) override
    {
        ++lookups;
        mostInFlight = std::max(mostInFlight, lookups - *answered);
        QList<QHostAddress> result;
        std::exception_ptr error;
        try {
            result = answer(hostName);
        } catch (...) {
            error = std::current_exception();
        }
        const std::shared_ptr<int> answered = this->answered;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
        ++*answered;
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
