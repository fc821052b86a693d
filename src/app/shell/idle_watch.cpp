// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/idle_watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace lorevane {

IdleWatch::IdleWatch(int idleMs, std::function<void()> onIdle, QObject* parent)
    : QObject(parent)
    , m_onIdle(std::move(onIdle))
{
    // Single shot gives one call per idle stretch; later input starts the timer again even after
    // it fired. An idleMs of 900000 waits 15 minutes.
    m_timer.setSingleShot(true);
    m_timer.setInterval(idleMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onIdle)
            m_onIdle();
    });
    // A filter on the application object sees input for every widget, whichever has the focus.
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
}

// The application object must still exist at this point.
IdleWatch::~IdleWatch() { QCoreApplication::instance()->removeEventFilter(this); }

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        m_timer.start();
        break;
    default:
        break;
    }
    // The base returns false, so watching never swallows an event.
    return QObject::eventFilter(watched, event);
}

} // namespace lorevane
