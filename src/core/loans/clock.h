// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QObject>

namespace lorevane {

// Where the time of day comes from: the system's clock in the product, one a test sets.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The moment now, in UTC.
    virtual QDateTime now() const = 0;

Q_SIGNALS:
    // The time moved other than by its running (a test set it): whoever waits for a moment looks again.
    void jumped();
};

class SystemClock : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace lorevane
