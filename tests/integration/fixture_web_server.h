// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/http_test_server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace lorevane::test {

// A tiny HTTP/1.1 server on 127.0.0.1 (free port) serving fixed pages by path, for web engine tests of rules
// that need no library behind them. It answers on its own threads (routes may be added at any time), with
// "Connection: close" and "Cache-Control: no-store", and records each request target (path and query, as sent on
// the wire).
class FixtureWebServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // never answered while the server runs: keeps whatever waits for it loading
    };

    explicit FixtureWebServer(const char* host = "127.0.0.1");

    QString origin() const; // http://<host>:<port>
    QString url(const QString& target) const { return origin() + target; }
    quint16 port() const;

    // Serves `response` for requests whose path (without the query) is `path`; anything else answers 404.
    void route(const QString& path, Response response);
    // A small HTML page whose title is `title`; extra markup goes into its body.
    static Response page(const QString& title, const QString& body = QString());
    static Response redirect(int status, const QString& location);

    QStringList requests() const;
    int count(const QString& target) const;
    void clearRequests();

private:
    Response responseFor(const QString& target);

    mutable std::mutex m_mutex;
    QMap<QString, Response> m_routes;
    QStringList m_requests;
    std::unique_ptr<HttpTestServer> m_server; // last: stops before the routes go
};

} // namespace lorevane::test
