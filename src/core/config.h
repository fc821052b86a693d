// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QTimeZone>

class QUrl;

namespace lorevane {

// Deployment values of one build, handed to whoever needs them. Derived values follow the library's layout.
class Config {
public:
    // libraryTimeZone: where the library's dates without an offset are (an IANA name or "UTC+07:00").
    Config(QString libraryOrigin, QString altReaderBaseUrl, QString probeHost,
           QString libraryTimeZone = QStringLiteral("UTC+07:00"));

    // The values this binary was built with.
    static Config fromBuild();

    const QString& libraryOrigin() const { return m_libraryOrigin; }
    const QString& altReaderBaseUrl() const { return m_altReaderBaseUrl; }
    const QString& probeHost() const { return m_probeHost; }
    const QString& libraryTimeZone() const { return m_libraryTimeZone; }
    // The library's time zone; a name Qt does not know gives UTC+07:00, the build's check notwithstanding.
    QTimeZone libraryZone() const;

    QString libraryWebHost() const; // host of the origin
    QString webAppBaseUrl() const;  // origin + "/webapp/public" (no trailing slash)
    QString readerBaseUrl() const;  // webAppBaseUrl + "/reader/"
    QString apiBaseUrl() const;     // origin + "/api25/public/"
    QString altReaderHost() const;  // host of altReaderBaseUrl

    // True for the library's web hosts (the origin's host and the second reader host), ignoring case.
    bool isLibraryWebHost(const QString& host) const;
    // True for an address on one of the library's web origins: scheme, host (ignoring case) and port (the
    // scheme's default when none is written) equal those of the library's origin or of the second reader host.
    bool isLibraryWebOrigin(const QUrl& url) const;

private:
    QString m_libraryOrigin;
    QString m_altReaderBaseUrl;
    QString m_probeHost;
    QString m_libraryTimeZone;
};

} // namespace lorevane
