// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QWidget>

namespace lorevane {

// An indeterminate circular progress indicator.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    // An invalid color, the default, means the palette's highlight, looked up at each paint.
    explicit BusyIndicator(QWidget* parent = nullptr, QColor color = {});
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor m_color;
    // Degrees turned so far, in multiples of 12 from 0 to 348.
    int m_angle = 0;
    // Timer id; 0 means none is running.
    int m_timer = 0;
};

} // namespace lorevane
