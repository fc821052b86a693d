// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui_stall_meter.h"

#include <algorithm>

#include <time.h>

namespace lorevane::bench {

namespace {

// Measures how long the thread's event loop stays away between beats of a 1 ms timer, in wall time
// and in that thread's own CPU time. start() sets both baselines, and each beat raises the two
// maxima and moves the baselines on. stop() takes a last beat before it halts the timer.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

UiStallMeter::UiStallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &UiStallMeter::beat);
}

void UiStallMeter::start()
{
    m_clock.start();
    m_lastNs = 0;
    m_maxGapNs = 0;
    m_lastCpuNs = threadCpuNs();
    m_maxWorkNs = 0;
    m_timer.start();
}

void UiStallMeter::stop()
{
    // A second stop() must not beat, or the idle time since the first would count as a stall.
    if (!m_timer.isActive())
        return;
    beat();
    m_timer.stop();
}

void UiStallMeter::beat()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_maxGapNs = std::max(m_maxGapNs, now - m_lastNs);
    m_lastNs = now;
    const qint64 cpu = threadCpuNs();
    m_maxWorkNs = std::max(m_maxWorkNs, cpu - m_lastCpuNs);
    m_lastCpuNs = cpu;
}

} // namespace lorevane::bench
