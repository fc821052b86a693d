// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/config.h"

#include "core/build_config.h"
#include "core/loans/loan_terms.h"
#include "core/pinned_strings.h"

#include <QUrl>

namespace lorevane {

// Keeps one build's deployment strings and works out web addresses, hosts and the time zone from
// them on each call, with nothing cached. The addresses are plain concatenation, so they rely on
// the form in which the constructor leaves the origin. Two checks then match a bare host or a
// whole address against the origin and the second reader address.
Config::Config(QString libraryOrigin, QString altReaderBaseUrl, QString probeHost, QString libraryTimeZone)
    : m_libraryOrigin(std::move(libraryOrigin))
    , m_altReaderBaseUrl(std::move(altReaderBaseUrl))
    , m_probeHost(std::move(probeHost))
    , m_libraryTimeZone(std::move(libraryTimeZone))
{
    // The appended paths bring their own leading slash, so one left here would be doubled.
    while (m_libraryOrigin.endsWith(u'/'))
        m_libraryOrigin.chop(1);
}

Config Config::fromBuild()
{
    return Config(QString::fromUtf8(build::kLibraryOrigin), QString::fromUtf8(build::kAltReaderBaseUrl),
                  QString::fromUtf8(build::kProbeHost), QString::fromUtf8(build::kLibraryTimeZone));
}

QTimeZone Config::libraryZone() const
{
    const QTimeZone zone = loans::libraryZone(m_libraryTimeZone);
    // The offset is in seconds east of UTC: 7 * 3600 = 25200.
    return zone.isValid() ? zone : QTimeZone(7 * 3600);
}

QString Config::libraryWebHost() const { return QUrl(m_libraryOrigin).host(); }
QString Config::webAppBaseUrl() const { return m_libraryOrigin + pinned::library::kWebAppPath; }
QString Config::readerBaseUrl() const { return webAppBaseUrl() + pinned::library::kReaderPath; }
QString Config::apiBaseUrl() const { return m_libraryOrigin + pinned::library::kApiPath; }
QString Config::altReaderHost() const { return QUrl(m_altReaderBaseUrl).host(); }

bool Config::isLibraryWebHost(const QString& host) const
{
    // An address without a host yields an empty host above, which an empty argument would
    // otherwise match.
    if (host.isEmpty())
        return false;
    return host.compare(libraryWebHost(), Qt::CaseInsensitive) == 0 ||
           host.compare(altReaderHost(), Qt::CaseInsensitive) == 0;
}

bool Config::isLibraryWebOrigin(const QUrl& url) const
{
    const auto sameOrigin = [&url](const QUrl& origin) {
        // Serves both sides because schemes are compared before ports: with https, an unwritten
        // port and an explicit 443 are equal.
        const int defaultPort = url.scheme() == u"https" ? 443 : 80;
        return !url.host().isEmpty() && url.scheme() == origin.scheme() &&
               url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
               url.port(defaultPort) == origin.port(defaultPort);
    };
    const QString scheme = url.scheme();
    return (scheme == u"http" || scheme == u"https") &&
           (sameOrigin(QUrl(m_libraryOrigin)) || sameOrigin(QUrl(m_altReaderBaseUrl)));
}

} // namespace lorevane
