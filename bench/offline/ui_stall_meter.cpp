#include "ui_stall_meter.h"

#include <algorithm>

namespace lorevane::bench {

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
    m_timer.start();
}

void UiStallMeter::stop()
{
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
}

} // namespace lorevane::bench
