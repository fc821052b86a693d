// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The server's frame: binding to loopback, the request log, the fault switches applied around every route's
// answer, and writing answers out through length-declared providers.
#include "sim_server.h"

#include "sim_token.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

using json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;
using namespace http;

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kOversizePadding = 60 * 1024; // pushes any JSON answer over the 51200-byte line
constexpr std::uint64_t kHugeLength = 4ull << 30;   // a declared length no answer of the library comes near
constexpr auto kDripInterval = std::chrono::milliseconds(300);

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A small PNG whose header claims 100000 x 100000 pixels (30 GB to decode), followed by an empty image stream.
std::string hugePng()
{
    const std::string header = bigEndian(100000) + bigEndian(100000) + std::string{8, 2, 0, 0, 0};
    const std::string emptyStream("\x78\x9c\x03\x00\x00\x00\x00\x01", 8); // zlib of no bytes
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", emptyStream) +
           pngChunk("IEND", {});
}

// The request target as logged: read tokens in the content path and sign-in tokens and the control secret in
// the query become fingerprints, so the log can be compared with known tokens without holding them.
std::string maskTarget(const std::string& target)
{
    const auto q = target.find('?');
    std::string path = target.substr(0, q);
    const std::string marker = "/api/get-content/";
    if (const auto at = path.find(marker); at != std::string::npos) {
        const auto from = at + marker.size();
        const auto to = path.find('/', from);
        const std::string secret = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!secret.empty())
            path.replace(from, secret.size(), token::fingerprint(decodeComponent(secret)));
    }
    if (q == std::string::npos)
        return path;
    std::string query;
    for (const auto& pair : split(target.substr(q + 1), '&')) {
        const auto eq = pair.find('=');
        const std::string name = decodeComponent(pair.substr(0, eq));
        std::string item = pair;
        if (eq != std::string::npos && (name == "token" || name == "auth_token" || name == "secret"))
            item = pair.substr(0, eq + 1) + token::fingerprint(decodeComponent(pair.substr(eq + 1)));
        else if (eq != std::string::npos && name == "to") // a bounce's address may carry a sign-in token
            item = pair.substr(0, eq + 1) +
                   QUrl::toPercentEncoding(
                       QString::fromStdString(maskTarget(decodeComponent(pair.substr(eq + 1)))))
                       .toStdString();
        query += (query.empty() ? "" : "&") + item;
    }
    return path + "?" + query;
}

std::string maskAuthorization(const std::string& value)
{
    const auto space = value.find(' ');
    const std::string scheme = value.substr(0, space);
    if (lower(scheme) != "bearer")
        return token::fingerprint(value);
    std::string secret = space == std::string::npos ? std::string() : value.substr(space + 1);
    // Header parsers drop trailing blanks: "Bearer " with an empty token arrives as "Bearer".
    return secret.empty() ? std::string("Bearer ") : "Bearer " + token::fingerprint(secret);
}

std::string routeOf(const std::string& path)
{
    auto starts = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    if (path == "/api25/public/api/borrow-list")
        return "borrow-list";
    if (starts("/api25/public/api/read-content/"))
        return "read-content";
    if (starts("/api25/public/api/get-content/"))
        return "get-content";
    if (starts("/api25/public/api/borrow/"))
        return "borrow";
    if (starts("/covers/"))
        return "cover";
    if (path == "/webapp/public" || starts("/webapp/public/") || starts("/web/public/"))
        return "page";
    return {};
}

bool isControl(const std::string& path) { return path == "/__sim" || path.rfind("/__sim/", 0) == 0; }

int intParam(const Request& req, const char* name, int fallback)
{
    if (!req.has_param(name))
        return fallback;
    const std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 9 ||
        !std::all_of(v.begin() + (v[0] == '-' ? 1 : 0), v.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        v == "-")
        return fallback;
    return std::stoi(v);
}

// The target with the redirect-chain marker replaced: a hop says where in the chain it is.
std::string hopTarget(const Request& req, int hop, int hops)
{
    const auto q = req.target.find('?');
    std::string query;
    if (q != std::string::npos) {
        for (const auto& pair : split(req.target.substr(q + 1), '&')) {
            if (pair.empty() || pair.rfind("__sim_hop", 0) == 0)
                continue;
            query += pair + "&";
        }
    }
    query += "__sim_hop=" + std::to_string(hop) + "&__sim_hops=" + std::to_string(hops);
    return req.target.substr(0, q) + "?" + query;
}

void sendJson(Response& res, int status, const json& body)
{
    auto text = std::make_shared<std::string>(body.dump());
    res.status = status;
    res.set_content_provider(text->size(), kJson,
                             [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 sink.write(text->data() + offset, std::min(length, kChunk));
                                 return true;
                             });
}

} // namespace

SimServer::SimServer(const SampleLibrary& library, SimState& state, bool verbose, std::string controlSecret)
    : m_library(library)
    , m_state(state)
    , m_verbose(verbose)
    , m_controlSecret(std::move(controlSecret))
{
    // Web engines keep idle connections open and each one holds a worker: keep plenty, so a stalled answer or
    // a browser's connection pool never starves the API.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // httplib's default also sets SO_REUSEPORT, which lets a second simulator share a busy port unnoticed.
    m_server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_server.set_payload_max_length(1024 * 1024);
    m_server.set_keep_alive_timeout(2);

    m_server.set_pre_routing_handler([this](const Request& req, Response& res) {
        if (isControl(req.path)) {
            // Refused before any handler runs, so a refused call changes nothing. The Host check stops a page
            // whose name was rebound to 127.0.0.1; the secret stops every other local caller.
            const char* refusal = nullptr;
            if (req.remote_addr != "127.0.0.1")
                refusal = "the control endpoints answer only on 127.0.0.1";
            else if (!isOwnHost(req))
                refusal =
                    "misdirected: the control endpoints answer only as 127.0.0.1:PORT or localhost:PORT";
            else if (!carriesControlSecret(req))
                refusal = "control secret missing or wrong";
            if (refusal) {
                sendJson(res, 403, {{"error", refusal}});
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const std::string route = routeOf(req.path);
        record(req, route);
        if (m_state.outage()) {
            send(res, route == "page" ? pageMessage(503) : apiError(503), route, nullptr);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server.set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "library-sim: request failed: %s\n", what.c_str());
        sendJson(res, 500, {{"code", 500}, {"message", "Internal Server Error"}});
    });
    if (m_verbose) {
        m_server.set_logger([](const Request& req, const Response& res) {
            std::fprintf(stderr, "library-sim: %s %s -> %d\n", req.method.c_str(),
                         maskTarget(req.target).c_str(), res.status);
        });
    }
    routes();
    controlRoutes();
}

int SimServer::bind(int port)
{
    if (port == 0)
        m_port = m_server.bind_to_any_port("127.0.0.1");
    else
        m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
    if (m_port <= 0)
        return -1;
    m_origin = "http://127.0.0.1:" + std::to_string(m_port);
    m_secondOrigin = "http://localhost:" + std::to_string(m_port);
    return m_port;
}

bool SimServer::listen() { return m_server.listen_after_bind(); }

void SimServer::stop()
{
    m_state.shutDown();
    m_server.stop();
}

void SimServer::record(const Request& req, const std::string& route)
{
    auto header = [&](const char* name) -> json {
        if (!req.has_header(name))
            return nullptr;
        return req.get_header_value(name);
    };
    json entry = {
        {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
        {"method", req.method},
        {"path", maskTarget(req.target)},
        {"route", route.empty() ? json(nullptr) : json(route)},
        {"host", header("Host")},
        {"listener", req.local_addr + ":" + std::to_string(req.local_port)},
        {"authorization", req.has_header("Authorization")
                              ? json(maskAuthorization(req.get_header_value("Authorization")))
                              : json(nullptr)},
        {"uuid", header("uuid")},
        {"uid2", header("uid2")},
        {"uid", header("uid")},
    };
    m_state.record(std::move(entry));
}

void SimServer::serve(const std::string& route, const Request& req, Response& res, const AnswerFn& answer)
{
    // Inside a redirect chain: hop on, or give the real answer at its end. Faults are not applied again.
    const int hops = intParam(req, "__sim_hops", 0);
    if (hops > 0) {
        const int hop = intParam(req, "__sim_hop", hops);
        if (hop < hops)
            send(res, redirectAnswer(hopTarget(req, hop + 1, hops)), route, nullptr);
        else
            send(res, answer(req), route, nullptr);
        return;
    }

    const std::string host = lower(req.get_header_value("Host"));
    const bool onSecondOrigin = host.rfind("localhost", 0) == 0;
    const std::optional<Fault> fault = m_state.takeFault(route, onSecondOrigin);
    if (fault) {
        if (fault->kind == "status") {
            send(res, route == "page" ? pageMessage(fault->status) : apiError(fault->status), route, nullptr);
            return;
        }
        if (const int n = SimState::redirectHops(fault->kind); n > 0) {
            send(res, redirectAnswer(hopTarget(req, 1, n)), route, nullptr);
            return;
        }
        if (fault->kind == "cross-origin-redirect") {
            send(res, redirectAnswer(m_secondOrigin + req.target), route, nullptr);
            return;
        }
    }

    Answer a = answer(req);
    if (fault && fault->kind == "wrong-content-type")
        a.contentType = kHtml;
    if (fault && fault->kind == "oversize-json" && !a.book) {
        json body = json::parse(a.text, nullptr, false);
        if (body.is_object()) {
            body["padding"] = std::string(kOversizePadding, 'x');
            a.text = body.dump();
        }
    }
    if (fault && fault->kind == "foreign-covers") {
        json body = json::parse(a.text, nullptr, false);
        if (body.is_object() && body.contains("data") && body["data"].contains("borrow_list")) {
            for (json& item : body["data"]["borrow_list"]) {
                std::string cover = item.value("cover", std::string());
                if (cover.rfind(m_origin, 0) == 0)
                    item["cover"] = m_secondOrigin + cover.substr(m_origin.size());
            }
            a.text = body.dump();
        }
    }
    if (fault && fault->kind == "gzip-label")
        a.headers.emplace("Content-Encoding", "gzip");
    if (fault && fault->kind == "huge-image") {
        a.contentType = "image/png";
        a.text = hugePng();
        a.book = nullptr;
    }
    send(res, std::move(a), route, fault ? &*fault : nullptr);
}

void SimServer::send(Response& res, Answer a, const std::string& route, const Fault* fault)
{
    res.status = a.status;
    for (const auto& [name, value] : a.headers)
        res.set_header(name, value);
    // As a real server dates its answers: the client measures loans by it as well as by its own clock.
    res.set_header("Date", QLocale::c()
                               .toString(QDateTime::currentDateTimeUtc(),
                                         QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                               .toStdString());

    // Every body goes out through a provider with a declared length: the library's server does not compress,
    // and httplib would gzip a plain text body for clients that accept it.
    auto text = std::make_shared<const std::string>(std::move(a.text));
    std::shared_ptr<const PdfContent> book = a.book;
    const std::uint64_t length = book ? book->size() : text->size();
    // An exception out of a provider would end the process from a worker thread: it closes the connection.
    auto writeChunk = [text, book](std::uint64_t offset, std::size_t n, httplib::DataSink& sink) noexcept {
        try {
            std::string buf(n, '\0');
            if (book)
                book->copy(offset, buf.data(), n);
            else
                std::copy_n(text->data() + offset, n, buf.data());
            return sink.write(buf.data(), buf.size());
        } catch (...) {
            return false;
        }
    };

    if (fault && fault->kind == "truncated") {
        // Half of the body, a length that promises all of it (at least 64 bytes), then the connection closes.
        const std::uint64_t sent = length / 2;
        res.set_content_provider(
            std::max<std::uint64_t>(length, 64), a.contentType,
            [writeChunk, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return offset < sent &&
                       writeChunk(offset, std::min<std::uint64_t>(kChunk, sent - offset), sink);
            });
        return;
    }
    if (fault && fault->kind == "stall") {
        // The headers go out; the body never comes. The worker waits in short slices so that clearing the
        // fault or stopping the server releases it at once, and the connection is then closed.
        const std::uint64_t epoch = m_state.stallEpoch(route);
        res.set_content_provider(
            std::max<std::uint64_t>(length, 1), a.contentType,
            [this, route, epoch](std::size_t, std::size_t, httplib::DataSink& sink) {
                while (sink.is_writable() &&
                       m_state.waitWhileStalled(route, epoch, std::chrono::milliseconds(200))) {
                }
                return false;
            });
        return;
    }
    if (fault && (fault->kind == "endless" || fault->kind == "endless-chunked")) {
        // No declared length, and a body that never ends, as fast as the connection takes it: noise until the
        // client hangs up, the route's fault changes or the server stops. Incompressible, so that whatever the
        // server does with it, every byte reaches the client. "endless" ends the body with the connection,
        // "endless-chunked" sends it in chunks.
        const std::uint64_t epoch = m_state.stallEpoch(route);
        auto provider = [this, route, epoch](std::size_t, httplib::DataSink& sink) {
            static const std::string noise = [] {
                std::string bytes(kChunk, '\0');
                std::uint32_t x = 2463534242u;
                for (char& c : bytes) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    c = char(x & 0xFF);
                }
                return bytes;
            }();
            return m_state.waitWhileStalled(route, epoch, std::chrono::milliseconds(0)) &&
                   sink.write(noise.data(), noise.size());
        };
        if (fault->kind == "endless-chunked")
            res.set_chunked_content_provider(a.contentType, std::move(provider));
        else
            res.set_content_provider(a.contentType, std::move(provider));
        return;
    }
    if (fault && fault->kind == "drip") {
        // The real length, then one byte at a time: never idle long enough to look stalled, never done.
        const std::uint64_t epoch = m_state.stallEpoch(route);
        res.set_content_provider(
            std::max<std::uint64_t>(length, 1), a.contentType,
            [this, route, epoch, writeChunk](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return m_state.waitWhileStalled(route, epoch, kDripInterval) && writeChunk(offset, 1, sink);
            });
        return;
    }
    if (fault && fault->kind == "huge-length") {
        // A length of 4 GiB declared, the real body sent, then the connection closes.
        res.set_content_provider(
            kHugeLength, a.contentType,
            [writeChunk, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return offset < length &&
                       writeChunk(offset, std::min<std::uint64_t>(kChunk, length - offset), sink);
            });
        return;
    }
    if (length == 0) {
        res.set_header("Content-Length", "0");
        if (!a.contentType.empty())
            res.set_header("Content-Type", a.contentType);
        return;
    }
    res.set_content_provider(
        length, a.contentType,
        [writeChunk](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
            return writeChunk(offset, std::min(kChunk, remaining), sink);
        });
}

} // namespace sim
