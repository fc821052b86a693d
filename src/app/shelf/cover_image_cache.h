// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

namespace lorevane {

// Cover images decoded off the UI thread, already cut to the size they are drawn at, and kept in a bounded
// cache: scrolling a long shelf never decodes a JPEG on the UI thread and never holds every cover at once.
class LOREVANE_APP_EXPORT CoverImageCache : public QObject {
    Q_OBJECT
public:
    // Images come for this device pixel ratio with their top corners rounded to this radius (logical pixels),
    // ready to be drawn as they are.
    explicit CoverImageCache(qreal devicePixelRatio = 1, qreal topCornerRadius = 0,
                             QObject* parent = nullptr);

    // The image of path at size (device pixels) when it is decoded already, else null.
    const QImage* find(const QString& path, QSize size) const;
    // True when path could not be read as an image at that size: the caller shows its placeholder.
    bool hasFailed(const QString& path, QSize size) const;
    // Starts decoding unless it is cached, failed or already under way; decoded() follows.
    void request(const QString& path, QSize size);

    // Reads the image scaled and centre-cropped to fill size (device pixels) exactly: the cover fills its area,
    // its sides or top and bottom cut off as needed, and its top corners are transparent outside the radius
    // (device pixels). Null when the file is not a readable image.
    static QImage decode(const QString& path, QSize size, qreal topCornerRadius = 0);

Q_SIGNALS:
    void decoded(const QString& path, QSize size);

private:
    static QString keyOf(const QString& path, QSize size);
    QCoro::Task<> decodeInBackground(QString path, QSize size);

    qreal m_devicePixelRatio;
    qreal m_radius;
    QCache<QString, QImage> m_images;
    QSet<QString> m_inFlight;
    QSet<QString> m_failed;
};

} // namespace lorevane
