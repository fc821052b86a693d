// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"
#include <QDateTime>

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace lorevane {

class Clock;
class Preferences;

// The time loans are measured by: the later of the local clock and the latest time this client has trusted (a
// library answer's Date header, the local clock as it was seen), kept with the preferences per reader. Setting
// the computer's clock back therefore reopens nothing. Without preferences only the local clock counts.
class TrustedClock {
public:
    TrustedClock(Clock& local, Preferences* preferences);
    // With a local clock of its own.
    TrustedClock(std::shared_ptr<Clock> local, Preferences* preferences);

    // The later of the local clock and the latest trusted time; a later local time is kept as trusted.
    QDateTime now();
    // A time the library answered with (its Date header); kept when later than the latest trusted time.
    void observe(const QDateTime& libraryTime);
    Clock& local() const { return m_local; }

    // The preferences key of the latest trusted time (removed with the reader's books).
    static QString storageKey();

private:
    QDateTime latest() const;
    void keep(const QDateTime& time);
    QCoro::Task<> write(QDateTime time);

    // The latest time asked to be kept while its write is under way (the preferences still hold the one before).
    QDateTime m_pending;
    std::shared_ptr<Clock> m_own;
    Clock& m_local;
    Preferences* m_preferences;
    LifetimeGuard m_alive; // last: ends first
};

} // namespace lorevane
