// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shelf/cover_image_cache.h"

#include "app/pinned_strings.h"
#include "core/async.h"
#include "core/logging.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace lorevane {

namespace {
// About a hundred and fifty covers at a typical cell size.
constexpr int kCacheKilobytes = 48 * 1024;
// The largest cover decoded: far above any real cover, far below what a hostile header can claim (a PNG may
// declare 100000 x 100000 pixels in a few bytes, and some formats decode whole before scaling).
constexpr int kMaxCoverSide = 8192;
constexpr qint64 kMaxCoverPixels = qint64(40) << 20;
constexpr int kDecodeAllocationMiB = 256;
} // namespace

CoverImageCache::CoverImageCache(qreal devicePixelRatio, qreal topCornerRadius, QObject* parent)
    : QObject(parent)
    , m_devicePixelRatio(devicePixelRatio)
    , m_radius(topCornerRadius * devicePixelRatio)
{
    m_images.setMaxCost(kCacheKilobytes);
}

QString CoverImageCache::keyOf(const QString& path, QSize size)
{
    return QStringLiteral("%1x%2:").arg(size.width()).arg(size.height()) + path;
}

const QImage* CoverImageCache::find(const QString& path, QSize size) const
{
    return m_images.object(keyOf(path, size));
}

bool CoverImageCache::hasFailed(const QString& path, QSize size) const
{
    return m_failed.contains(keyOf(path, size));
}

void CoverImageCache::request(const QString& path, QSize size)
{
    const QString key = keyOf(path, size);
    if (size.isEmpty() || m_images.contains(key) || m_inFlight.contains(key) || m_failed.contains(key))
        return;
    m_inFlight.insert(key);
    startDetached(decodeInBackground(path, size));
}

QCoro::Task<> CoverImageCache::decodeInBackground(QString path, QSize size)
{
    QPointer<CoverImageCache> self(this);
    QFuture<QImage> decoding = QtConcurrent::run(&CoverImageCache::decode, path, size, m_radius);
    QImage image = co_await decoding;
    if (!self)
        co_return;
    const QString key = keyOf(path, size);
    m_inFlight.remove(key);
    if (image.isNull()) {
        m_failed.insert(key);
    } else {
        image.setDevicePixelRatio(m_devicePixelRatio);
        const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        m_images.insert(key, new QImage(std::move(image)), cost);
    }
    Q_EMIT decoded(path, size);
}

QImage CoverImageCache::decode(const QString& path, QSize size, qreal topCornerRadius)
{
    QImageReader reader(path);
    // Covers are named ".jpg" whatever their format.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kDecodeAllocationMiB);
    const QSize original = reader.size();
    if (original.isEmpty() || size.isEmpty())
        return {};
    if (original.width() > kMaxCoverSide || original.height() > kMaxCoverSide ||
        qint64(original.width()) * original.height() > kMaxCoverPixels) {
        qCDebug(lcViewer).noquote() << QString(pinned::app::log::kCoverTooLarge)
                                           .arg(original.width())
                                           .arg(original.height())
                                           .arg(path);
        return {};
    }
    // Decode straight at the size that fills the target (JPEG decodes scaled for far less work), then cut the
    // overhanging sides or top and bottom away evenly.
    const QSize filled = original.scaled(size, Qt::KeepAspectRatioByExpanding);
    reader.setScaledSize(filled);
    const QImage scaled = reader.read();
    if (scaled.isNull())
        return {};
    const QRect crop((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
    QImage cover = scaled.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (topCornerRadius > 0) {
        // Rounded here, once, so that painting is a plain image copy instead of a clip path per frame.
        QPainterPath keep;
        keep.setFillRule(Qt::WindingFill);
        keep.addRoundedRect(QRectF(cover.rect()), topCornerRadius, topCornerRadius);
        keep.addRect(QRectF(0, topCornerRadius, cover.width(), cover.height() - topCornerRadius));
        QImage mask(cover.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(keep, Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.drawImage(0, 0, cover);
        painter.end();
        cover = mask;
    }
    return cover;
}

} // namespace lorevane
