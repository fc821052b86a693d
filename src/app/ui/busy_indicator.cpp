// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/busy_indicator.h"

#include "app/pinned_strings.h"

#include <QPainter>
#include <QTimerEvent>

namespace lorevane {

// Draws a three-quarter arc that a 16 ms timer turns by 12 degrees a tick, so a full turn takes 30
// ticks, about half a second. The timer runs only between a show and a hide event.
BusyIndicator::BusyIndicator(QWidget* parent, QColor color)
    : QWidget(parent)
    , m_color(color)
{
    setObjectName(pinned::app::objects::kBusyIndicator);
    setMinimumSize(40, 40);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 8 leaves room for the 4-wide pen, which straddles the edge: a 40 by 40 widget gets a
    // 32-wide arc.
    const int side = qMin(qMin(width(), height()), 40) - 8;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(m_color.isValid() ? m_color : palette().color(QPalette::Highlight), 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt measures arcs in sixteenths of a degree, anticlockwise when positive, so the negated
    // angle turns it clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer)
        return;
    m_angle = (m_angle + 12) % 360;
    update();
}

void BusyIndicator::showEvent(QShowEvent*)
{
    if (!m_timer)
        m_timer = startTimer(16);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

} // namespace lorevane
