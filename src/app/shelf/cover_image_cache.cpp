#include "app/shelf/cover_image_cache.h"

#include "core/async.h"

#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace lorevane {

namespace {
// About a hundred and fifty covers at a typical cell size.
constexpr int kCacheKilobytes = 48 * 1024;
} // namespace

CoverImageCache::CoverImageCache(QObject* parent)
    : QObject(parent)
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

bool CoverImageCache::hasFailed(const QString& path, QSize size) const { return m_failed.contains(keyOf(path, size)); }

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
    QFuture<QImage> decoding = QtConcurrent::run(&CoverImageCache::decode, path, size);
    QImage image = co_await decoding;
    if (!self)
        co_return;
    const QString key = keyOf(path, size);
    m_inFlight.remove(key);
    if (image.isNull()) {
        m_failed.insert(key);
    } else {
        const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        m_images.insert(key, new QImage(std::move(image)), cost);
    }
    Q_EMIT decoded(path, size);
}

QImage CoverImageCache::decode(const QString& path, QSize size)
{
    QImageReader reader(path);
    // Covers are named ".jpg" whatever their format.
    reader.setDecideFormatFromContent(true);
    const QSize original = reader.size();
    if (original.isEmpty() || size.isEmpty())
        return {};
    // Decode straight at the size that fills the target (JPEG decodes scaled for far less work), then cut the
    // overhanging sides or top and bottom away evenly.
    const QSize filled = original.scaled(size, Qt::KeepAspectRatioByExpanding);
    reader.setScaledSize(filled);
    const QImage scaled = reader.read();
    if (scaled.isNull())
        return {};
    const QRect crop((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
    return scaled.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace lorevane
