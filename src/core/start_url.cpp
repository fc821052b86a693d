#include "core/start_url.h"

#include "core/config.h"
#include "core/form_query.h"

#include <QUrl>

namespace lorevane {

QString composeStartUrl(const Config& config, const std::optional<QString>& requestedUrl)
{
    const QString fallback = config.webAppBaseUrl() + QStringLiteral("/?os=macos&platform=desktop");
    if (!requestedUrl)
        return fallback;

    const QUrl url(*requestedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return fallback;

    auto entries = formquery::decode(url.query(QUrl::FullyEncoded));
    if (!formquery::contains(entries, QStringLiteral("platform")))
        entries.append({QStringLiteral("platform"), QStringLiteral("desktop")});
    if (!formquery::contains(entries, QStringLiteral("os")))
        entries.append({QStringLiteral("os"), QStringLiteral("macos")});

    const QUrl origin(config.libraryOrigin());
    const bool sameOrigin =
        url.scheme() == origin.scheme() && url.host() == origin.host() && url.port() == origin.port();
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(u':'))
        host = u'[' + host + u']';
    QString out = url.scheme() + QStringLiteral("://") + host;
    if (sameOrigin && url.port() >= 0)
        out += u':' + QString::number(url.port());
    out += url.path(QUrl::FullyEncoded);
    out += u'?' + formquery::encode(entries);
    return out;
}

} // namespace lorevane
