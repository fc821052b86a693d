// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace lorevane::bench {

// The longest gap between two turns of a 1 ms timer on the UI thread: how long the UI could not have painted
// or answered input. A 1 ms timer rather than a 0 ms one, so the meter does not take a core of its own from the
// workers it measures; a gap therefore includes the 1 ms interval.
class UiStallMeter : public QObject {
public:
    UiStallMeter();

    // Forgets earlier gaps.
    void start();
    // Counts the gap up to now as well, so a stall just before stop() is not lost.
    void stop();
    double maxStallMs() const { return double(m_maxGapNs) / 1e6; }
    // The most CPU time the UI thread itself used between two turns: the part of a stall that is this process's
    // own work rather than other processes holding the cores.
    double maxWorkMs() const { return double(m_maxWorkNs) / 1e6; }

private:
    void beat();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_maxGapNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_maxWorkNs = 0;
};

} // namespace lorevane::bench
