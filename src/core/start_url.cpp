// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/start_url.h"

#include "core/config.h"
#include "core/form_query.h"
#include "core/pinned_strings.h"

#include <QUrl>

namespace lorevane {

QString composeStartUrl(const Config& config, const std::optional<QString>& requestedUrl)
{
    const QString fallback = config.webAppBaseUrl() + pinned::library::kStartQuery;
    if (!requestedUrl)
        return fallback;

    // Strict parsing rejects a malformed address instead of repairing it, so it ends in the
    // fallback below.
    const QUrl url(*requestedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return fallback;

    // The query is read still encoded, so a %26 inside a value is not taken for a separator
    // between entries.
    auto entries = formquery::decode(url.query(QUrl::FullyEncoded));
    // A value the address already carries is kept, even when it differs from the desktop one.
    if (!formquery::contains(entries, pinned::library::kPlatformParam))
        entries.append({pinned::library::kPlatformParam, pinned::library::kPlatformDesktop});
    if (!formquery::contains(entries, pinned::library::kOsParam))
        entries.append({pinned::library::kOsParam, pinned::library::kOsMacos});

    const QUrl origin(config.libraryOrigin());
    // port() is -1 when no port is written, so two addresses that both omit it match.
    const bool sameOrigin =
        url.scheme() == origin.scheme() && url.host() == origin.host() && url.port() == origin.port();
    QString host = url.host(QUrl::FullyEncoded);
    // QUrl gives an IPv6 host without brackets; ::1 must become [::1] again.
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
