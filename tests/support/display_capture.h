// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

// What the display shows, read back from the X server's root window: a widget's own grab() renders through the
// toolkit and the web engine again, and once showed a page that the screen did not.
namespace lorevane::test {

// The pixels the display shows where the widget stands (dialogs or other windows over it included).
inline QImage displayed(const QWidget* widget)
{
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, topLeft.x(), topLeft.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of the image's pixels within `tolerance` of `colour` in each channel, 0.0 to 1.0.
inline double coverage(const QImage& image, const QColor& colour, int tolerance = 6)
{
    if (image.isNull())
        return 0.0;
    qint64 hits = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(line[x]) - colour.red()) <= tolerance &&
                std::abs(qGreen(line[x]) - colour.green()) <= tolerance &&
                std::abs(qBlue(line[x]) - colour.blue()) <= tolerance)
                ++hits;
    }
    return double(hits) / (double(image.width()) * image.height());
}

} // namespace lorevane::test
