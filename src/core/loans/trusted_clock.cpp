// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/loans/trusted_clock.h"

#include "core/async.h"
#include "core/loans/clock.h"
#include "core/ports/preferences.h"
#include "core/store/store_layout.h"

namespace lorevane {

namespace {
// A local time this much past the kept one is written down; smaller steps would write at every look.
constexpr qint64 kKeepStepSecs = 60;
} // namespace

TrustedClock::TrustedClock(Clock& local, Preferences* preferences)
    : m_local(local)
    , m_preferences(preferences)
{
}

TrustedClock::TrustedClock(std::shared_ptr<Clock> local, Preferences* preferences)
    : m_own(std::move(local))
    , m_local(*m_own)
    , m_preferences(preferences)
{
}

QString TrustedClock::storageKey() { return store::trustedTimeKey(); }

QDateTime TrustedClock::latest() const
{
    if (!m_preferences)
        return {};
    const std::optional<QString> text = m_preferences->getString(storageKey());
    const QDateTime stored = text ? QDateTime::fromString(*text, Qt::ISODateWithMs).toUTC() : QDateTime();
    return !m_pending.isValid() || (stored.isValid() && stored > m_pending) ? stored : m_pending;
}

void TrustedClock::keep(const QDateTime& time)
{
    if (!m_preferences)
        return;
    // Writes end in order; a later time asked while an earlier one is on its way is not undone by it.
    m_pending = time.toUTC();
    startDetached(write(m_pending));
}

QCoro::Task<> TrustedClock::write(QDateTime time)
{
    const Lifetime alive = m_alive.lifetime();
    std::exception_ptr failure;
    try {
        co_await m_preferences->setString(storageKey(), time.toString(Qt::ISODateWithMs));
    } catch (...) {
        failure = std::current_exception();
    }
    // Written (or not): from now on the preferences tell, so a wipe that removes them starts afresh.
    if (alive && m_pending == time)
        m_pending = QDateTime();
    if (failure)
        std::rethrow_exception(failure);
}

QDateTime TrustedClock::now()
{
    const QDateTime local = m_local.now().toUTC();
    const QDateTime kept = latest();
    if (kept.isValid() && kept >= local)
        return kept;
    if (!kept.isValid() || kept.secsTo(local) >= kKeepStepSecs)
        keep(local);
    return local;
}

void TrustedClock::observe(const QDateTime& libraryTime)
{
    if (!libraryTime.isValid())
        return;
    const QDateTime kept = latest();
    if (!kept.isValid() || libraryTime > kept)
        keep(libraryTime);
}

} // namespace lorevane
