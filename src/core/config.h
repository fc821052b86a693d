// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QUrl;

namespace lorevane {

// Deployment values of one build, handed to whoever needs them. Derived values follow the library's layout.
class Config {
public:
    Config(QString libraryOrigin, QString altReaderBaseUrl, QString probeHost);

    // The values this binary was built with.
    static Config fromBuild();

    const QString& libraryOrigin() const { return m_libraryOrigin; }
    const QString& altReaderBaseUrl() const { return m_altReaderBaseUrl; }
    const QString& probeHost() const { return m_probeHost; }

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
};

} // namespace lorevane
