// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixture_web_server.h"

namespace lorevane::test {

// Answers every GET request from a table of canned responses and logs what was asked for. The
// handler runs on the server's threads while tests add routes and read the log, so one mutex
// guards both containers. Each request is logged and its response copied under that lock, then
// written out with the lock released.
FixtureWebServer::FixtureWebServer(const char* host)
{
    m_server = std::make_unique<HttpTestServer>(
        [this](httplib::Server& server, HttpTestServer& self) {
            server.Get(".*", [this, &self](const httplib::Request& request, httplib::Response& answer) {
                const Response response = responseFor(QString::fromStdString(request.target));
                if (response.hang) {
                    // The wait holds no lock, so other requests, route() and the log stay usable
                    // meanwhile. It lasts until the server releases it or an hour passes.
                    self.waitForRelease(std::chrono::hours(1));
                    return;
                }
                answer.status = response.status;
                answer.set_header("Cache-Control", "no-store");
                answer.set_header("Connection", "close");
                // set_header adds rather than replaces, so a route that names Cache-Control or
                // Connection again sends both values.
                for (const auto& [name, value] : response.headers)
                    answer.set_header(name.toStdString(), value.toStdString());
                answer.set_content(response.body.toStdString(), "text/html; charset=utf-8");
            });
        },
        host);
}

quint16 FixtureWebServer::port() const { return quint16(m_server->port()); }

QString FixtureWebServer::origin() const { return QString::fromStdString(m_server->origin()); }

void FixtureWebServer::route(const QString& path, Response response)
{
    std::lock_guard lock(m_mutex);
    // A second route for the same path replaces the first.
    m_routes.insert(path, std::move(response));
}

FixtureWebServer::Response FixtureWebServer::responseFor(const QString& target)
{
    std::lock_guard lock(m_mutex);
    m_requests << target;
    // The lookup drops the query but the log keeps it: "/a?x=1" is served by the route "/a", yet
    // count("/a") does not include it.
    if (auto it = m_routes.constFind(target.section(u'?', 0, 0)); it != m_routes.constEnd())
        return *it;
    Response notFound = page(QStringLiteral("Not found"));
    notFound.status = 404;
    return notFound;
}

QStringList FixtureWebServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int FixtureWebServer::count(const QString& target) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.count(target));
}

void FixtureWebServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

FixtureWebServer::Response FixtureWebServer::page(const QString& title, const QString& body)
{
    Response r;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the title stays
    // literal. Neither text is HTML-escaped, which lets the body carry markup.
    r.body = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                            "<body><h1>%1</h1>%2</body></html>")
                 .arg(title, body)
                 .toUtf8();
    return r;
}

FixtureWebServer::Response FixtureWebServer::redirect(int status, const QString& location)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

} // namespace lorevane::test
