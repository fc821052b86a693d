// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A small HTTP server on a loopback address (127.0.0.1 unless told) for the HTTP client's tests: routes are registered before it starts, it
// runs on its own threads (so a handler that waits never blocks the test's event loop), and it records the
// headers of every request it receives.
#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lorevane::test {

class HttpTestServer {
public:
    struct Seen {
        std::string path;
        httplib::Headers headers;
        bool has(const std::string& name) const { return headers.count(name) > 0; }
        std::string value(const std::string& name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    explicit HttpTestServer(const std::function<void(httplib::Server&, HttpTestServer&)>& routes,
                            std::string host = "127.0.0.1")
        : m_host(std::move(host))
    {
        m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            Seen seen{req.path, {}};
            for (const auto& [k, v] : req.headers)
                seen.headers.emplace(k, v);
            m_seen.push_back(std::move(seen));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes(m_server, *this);
        m_port = m_server.bind_to_any_port(m_host);
        if (m_port <= 0)
            throw std::runtime_error("test server could not bind");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    ~HttpTestServer()
    {
        release();
        m_server.stop();
        m_thread.join();
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return m_port; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(QString::fromStdString(m_host)).arg(m_port).arg(path);
    }
    std::string origin() const { return "http://" + m_host + ":" + std::to_string(m_port); }

    std::vector<Seen> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // A handler blocks here until release() (or the server's end), or until the wait runs out; answers
    // whether it was released.
    bool waitForRelease(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_released.wait_for(lock, limit, [this] { return m_open; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    std::vector<Seen> m_seen;
};

} // namespace lorevane::test
