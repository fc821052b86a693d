// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A clock a test sets: it stands still until moved, and every move tells those who wait for a moment to look
// again, so that no test sleeps for a loan to end.
#include "core/loans/clock.h"

namespace lorevane::test {

class SettableClock : public Clock {
    Q_OBJECT
public:
    explicit SettableClock(QDateTime start = QDateTime::currentDateTimeUtc())
        : m_now(start.toUTC())
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& time)
    {
        m_now = time.toUTC();
        Q_EMIT jumped();
    }
    void advance(qint64 seconds) { set(m_now.addSecs(seconds)); }

private:
    QDateTime m_now;
};

} // namespace lorevane::test
