#include "sim_server.h"

#include "sim_token.h"
#include "web_pages.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>

namespace sim {

namespace {

using json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kSessionCookie = "lv_session";
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kOversizePadding = 60 * 1024; // pushes any JSON answer over the 51200-byte line

const char* reasonOf(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return status >= 500 ? "Server Error" : "Error";
    }
}

Answer jsonAnswer(int status, const json& body)
{
    Answer a;
    a.status = status;
    a.contentType = kJson;
    a.text = body.dump();
    return a;
}

Answer apiError(int status) { return jsonAnswer(status, {{"code", status}, {"message", reasonOf(status)}}); }

Answer apiOk(json data) { return jsonAnswer(200, {{"code", 200}, {"message", "OK"}, {"data", std::move(data)}}); }

Answer htmlAnswer(int status, std::string html)
{
    Answer a;
    a.status = status;
    a.contentType = kHtml;
    a.text = std::move(html);
    return a;
}

Answer redirectAnswer(const std::string& location, int status = 302)
{
    Answer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.headers.emplace("Location", location);
    return a;
}

Answer pageMessage(int status)
{
    switch (status) {
    case 404:
        return htmlAnswer(404, pages::message(404, "Halaman tidak ditemukan",
                                              "Halaman yang Anda cari tidak ada atau sudah dipindahkan."));
    case 503:
        return htmlAnswer(503, pages::message(503, "Layanan sedang tidak tersedia",
                                              "Perpustakaan sedang dalam pemeliharaan. Silakan coba beberapa saat "
                                              "lagi."));
    default:
        return htmlAnswer(status, pages::message(status, "Terjadi kesalahan",
                                                 "Permintaan tidak dapat diproses saat ini."));
    }
}

void sendJson(Response& res, int status, const json& body);

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string decodeComponent(const std::string& s)
{
    QByteArray b = QByteArray::fromStdString(s);
    b.replace('+', ' ');
    return QByteArray::fromPercentEncoding(b).toStdString();
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= s.size()) {
        const auto end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// The request target as logged: read tokens in the content path and sign-in tokens in the query become
// fingerprints, so the log can be compared with known tokens without holding them.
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
        if (eq != std::string::npos && (name == "token" || name == "auth_token"))
            item = pair.substr(0, eq + 1) + token::fingerprint(decodeComponent(pair.substr(eq + 1)));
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

std::string cookie(const Request& req, const std::string& name)
{
    for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        for (auto part : split(req.get_header_value("Cookie", i), ';')) {
            part.erase(0, part.find_first_not_of(' '));
            if (part.rfind(name + "=", 0) == 0)
                return part.substr(name.size() + 1);
        }
    }
    return {};
}

std::string sessionCookie(const std::string& id)
{
    return std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax";
}

std::string dateText(std::int64_t secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone(7 * 3600))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

std::string dateFormatted(std::int64_t secs)
{
    static const char* const months[] = {"Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
                                         "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};
    const QDate d = QDateTime::fromSecsSinceEpoch(secs, QTimeZone(7 * 3600)).date();
    return std::to_string(d.day()) + " " + months[d.month() - 1] + " " + std::to_string(d.year());
}

int intParam(const Request& req, const char* name, int fallback)
{
    if (!req.has_param(name))
        return fallback;
    const std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 9 ||
        !std::all_of(v.begin() + (v[0] == '-' ? 1 : 0), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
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
    res.set_content_provider(text->size(), kJson, [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        sink.write(text->data() + offset, std::min(length, kChunk));
        return true;
    });
}

} // namespace

SimServer::SimServer(const SampleLibrary& library, SimState& state, bool verbose)
    : m_library(library)
    , m_state(state)
    , m_verbose(verbose)
{
    // Web engines keep idle connections open and each one holds a worker: keep plenty, so a stalled answer or a
    // browser's connection pool never starves the API.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    m_server.set_payload_max_length(1024 * 1024);
    m_server.set_keep_alive_timeout(2);

    m_server.set_pre_routing_handler([this](const Request& req, Response& res) {
        if (isControl(req.path)) {
            if (req.remote_addr != "127.0.0.1") {
                sendJson(res, 403, {{"error", "the control endpoints answer only on 127.0.0.1"}});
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
            std::fprintf(stderr, "library-sim: %s %s -> %d\n", req.method.c_str(), maskTarget(req.target).c_str(),
                         res.status);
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
        {"authorization", req.has_header("Authorization") ? json(maskAuthorization(req.get_header_value("Authorization")))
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
    send(res, std::move(a), route, fault ? &*fault : nullptr);
}

void SimServer::send(Response& res, Answer a, const std::string& route, const Fault* fault)
{
    res.status = a.status;
    for (const auto& [name, value] : a.headers)
        res.set_header(name, value);

    // Every body goes out through a provider with a declared length: the library's server does not compress, and
    // httplib would gzip a plain text body for clients that accept it.
    auto text = std::make_shared<const std::string>(std::move(a.text));
    std::shared_ptr<const PdfContent> book = a.book;
    const std::uint64_t length = book ? book->size() : text->size();
    auto copy = [text, book](std::uint64_t offset, char* out, std::size_t n) {
        if (book)
            book->copy(offset, out, n);
        else
            std::copy_n(text->data() + offset, n, out);
    };

    if (fault && fault->kind == "truncated") {
        // Half of the body, a length that promises all of it (at least 64 bytes), then the connection closes.
        const std::uint64_t sent = length / 2;
        res.set_content_provider(std::max<std::uint64_t>(length, 64), a.contentType,
                                 [copy, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= sent)
                                         return false;
                                     std::string buf(std::min<std::uint64_t>(kChunk, sent - offset), '\0');
                                     copy(offset, buf.data(), buf.size());
                                     sink.write(buf.data(), buf.size());
                                     return true;
                                 });
        return;
    }
    if (fault && fault->kind == "stall") {
        // The headers go out; the body never comes. The worker waits in short slices so that clearing the fault
        // or stopping the server releases it at once, and the connection is then closed.
        const std::uint64_t epoch = m_state.stallEpoch(route);
        res.set_content_provider(std::max<std::uint64_t>(length, 1), a.contentType,
                                 [this, route, epoch](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     while (sink.is_writable() &&
                                            m_state.waitWhileStalled(route, epoch, std::chrono::milliseconds(200))) {
                                     }
                                     return false;
                                 });
        return;
    }
    if (length == 0) {
        res.set_header("Content-Length", "0");
        if (!a.contentType.empty())
            res.set_header("Content-Type", a.contentType);
        return;
    }
    res.set_content_provider(length, a.contentType,
                             [copy](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
                                 std::string buf(std::min(kChunk, remaining), '\0');
                                 copy(offset, buf.data(), buf.size());
                                 sink.write(buf.data(), buf.size());
                                 return true;
                             });
}

const Reader* SimServer::bearerReader(const Request& req) const
{
    if (!req.has_header("Authorization"))
        return nullptr;
    const std::string value = req.get_header_value("Authorization");
    const auto space = value.find(' ');
    if (space == std::string::npos || lower(value.substr(0, space)) != "bearer")
        return nullptr;
    const auto code = token::readerCode(value.substr(space + 1));
    return code ? m_library.reader(*code) : nullptr;
}

const Reader* SimServer::sessionReader(const Request& req) const
{
    const std::string id = cookie(req, kSessionCookie);
    if (id.empty())
        return nullptr;
    const auto code = m_state.sessionReader(id);
    return code ? m_library.reader(*code) : nullptr;
}

std::vector<const Book*> SimServer::loanedBooks(const std::string& reader) const
{
    std::vector<const Book*> books;
    for (const auto& loan : m_state.loans(reader))
        if (const Book* b = m_library.book(loan.contentCode))
            books.push_back(b);
    return books;
}

Answer SimServer::borrowList(const Request& req) const
{
    const Reader* reader = bearerReader(req);
    if (!reader)
        return apiError(401);
    json list = json::array();
    for (const auto& loan : m_state.loans(reader->code)) {
        const Book* b = m_library.book(loan.contentCode);
        if (!b)
            continue;
        const std::int64_t returning = loan.loanedAt + 14 * 24 * 3600;
        list.push_back({
            {"content_code", b->contentCode},
            {"loan_date", dateText(loan.loanedAt)},
            {"returning_date", dateText(returning)},
            {"loan_date_formatted", dateFormatted(loan.loanedAt)},
            {"returning_date_formatted", dateFormatted(returning)},
            {"cover", m_origin + "/covers/" + b->contentCode + ".jpg"},
            {"title", b->title},
            {"synopsis", b->synopsis},
            {"year", b->year},
            {"isbn", b->isbn},
            {"eisbn", b->eisbn ? json(*b->eisbn) : json(nullptr)},
            {"type_code", b->typeCode},
            {"sub_type_code", b->subTypeCode},
            {"category_code", b->categoryCode},
            {"sub_category_code", b->subCategoryCode},
            {"author_code", b->authorCode},
            {"publisher_code", b->publisherCode},
            {"author", b->author},
            {"publisher", b->publisher},
            {"type", b->type},
            {"sub_type", b->subType},
            {"category", b->category},
            {"sub_category", b->subCategory},
        });
    }
    return apiOk({{"borrow_list", std::move(list)}});
}

Answer SimServer::readContent(const Request& req)
{
    const Reader* reader = bearerReader(req);
    if (!reader)
        return apiError(401);
    const std::string code = req.matches[1];
    if (!m_library.book(code) || !m_state.hasLoan(reader->code, code))
        return apiError(404);
    return apiOk({{"token", m_state.issueReadToken(reader->code, code)}});
}

Answer SimServer::getContent(const Request& req) const
{
    ReadGrant grant;
    switch (m_state.readGrant(req.matches[1], grant)) {
    case SimState::GrantCheck::Unknown:
        return apiError(404);
    case SimState::GrantCheck::Expired:
        return apiError(403);
    case SimState::GrantCheck::Valid:
        break;
    }
    const Book* b = m_library.book(grant.contentCode);
    if (!b)
        return apiError(404);
    Answer a;
    a.contentType = "application/pdf";
    a.book = b->pdf;
    return a;
}

Answer SimServer::borrow(const Request& req)
{
    const Reader* reader = bearerReader(req);
    if (!reader)
        return apiError(401);
    const std::string code = req.matches[1];
    if (!m_library.book(code))
        return apiError(404);
    const bool borrowed = m_state.borrow(reader->code, code);
    return apiOk({{"content_code", code}, {"newly_borrowed", borrowed}});
}

Answer SimServer::cover(const Request& req) const
{
    const Book* b = m_library.book(req.matches[1]);
    if (!b)
        return apiError(404);
    Answer a;
    a.contentType = "image/jpeg";
    a.text = b->coverJpeg;
    return a;
}

Answer SimServer::home(const Request& req)
{
    // The sign-in address carries the token; a browser that arrives with it is signed in from then on.
    const Reader* reader = nullptr;
    Answer a;
    if (req.has_param("token")) {
        if (const auto code = token::readerCode(req.get_param_value("token")))
            reader = m_library.reader(*code);
        if (reader)
            a.headers.emplace("Set-Cookie", sessionCookie(m_state.openSession(reader->code)));
    }
    if (!reader)
        reader = sessionReader(req);
    Answer page = htmlAnswer(200, pages::home(reader, reader ? loanedBooks(reader->code) : std::vector<const Book*>{}));
    page.headers = std::move(a.headers);
    return page;
}

Answer SimServer::signIn(const Request& req)
{
    const Reader* reader = m_library.reader(req.get_param_value("reader"));
    if (!reader)
        return htmlAnswer(400, pages::message(400, "Akun tidak dikenal", "Pilih salah satu akun anggota."));
    Answer a = redirectAnswer("/webapp/public/?token=" + reader->token);
    a.headers.emplace("Set-Cookie", sessionCookie(m_state.openSession(reader->code)));
    return a;
}

bool SimServer::isOwnTarget(const std::string& url) const
{
    if (url.size() > 1 && url[0] == '/' && url[1] != '/' && url[1] != '\\')
        return true;
    if (url == "/")
        return true;
    return url.rfind(m_origin + "/", 0) == 0 || url.rfind(m_secondOrigin + "/", 0) == 0;
}

Answer SimServer::autoSignIn(const Request& req)
{
    const auto code = token::readerCode(req.get_param_value("auth_token"));
    const Reader* reader = code ? m_library.reader(*code) : nullptr;
    if (!reader)
        return redirectAnswer("/webapp/public/login");
    const std::string target = req.get_param_value("targetUrl");
    Answer a = redirectAnswer(isOwnTarget(target) ? target : std::string("/webapp/public/"));
    a.headers.emplace("Set-Cookie", sessionCookie(m_state.openSession(reader->code)));
    return a;
}

Answer SimServer::signOut(const Request& req)
{
    const std::string id = cookie(req, kSessionCookie);
    if (!id.empty())
        m_state.closeSession(id);
    Answer a = htmlAnswer(200, pages::loggedOut());
    a.headers.emplace("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    return a;
}

void SimServer::routes()
{
    auto on = [this](const char* method, const std::string& pattern, const std::string& route, AnswerFn fn) {
        auto handler = [this, route, fn](const Request& req, Response& res) { serve(route, req, res, fn); };
        if (std::string(method) == "GET")
            m_server.Get(pattern, handler);
        else
            m_server.Post(pattern, handler);
    };
    auto self = this;

    on("GET", "/api25/public/api/borrow-list", "borrow-list", [self](const Request& r) { return self->borrowList(r); });
    on("GET", R"(/api25/public/api/read-content/([^/]+))", "read-content",
       [self](const Request& r) { return self->readContent(r); });
    on("GET", R"(/api25/public/api/get-content/([^/]+))", "get-content",
       [self](const Request& r) { return self->getContent(r); });
    on("POST", R"(/api25/public/api/borrow/([^/]+))", "borrow", [self](const Request& r) { return self->borrow(r); });
    on("GET", R"(/covers/([^/]+)\.jpg)", "cover", [self](const Request& r) { return self->cover(r); });

    on("GET", "/webapp/public", "page", [](const Request& r) {
        const auto q = r.target.find('?');
        return redirectAnswer("/webapp/public/" + (q == std::string::npos ? std::string() : r.target.substr(q)));
    });
    on("GET", "/webapp/public/", "page", [self](const Request& r) { return self->home(r); });
    on("GET", "/webapp/public/login", "page",
       [self](const Request&) { return htmlAnswer(200, pages::login(self->m_library.readers())); });
    on("POST", "/webapp/public/login", "page", [self](const Request& r) { return self->signIn(r); });
    on("GET", "/webapp/public/autoSignin", "page", [self](const Request& r) { return self->autoSignIn(r); });
    on("GET", "/webapp/public/logout", "page", [self](const Request& r) { return self->signOut(r); });
    on("GET", "/webapp/public/catalog", "page", [self](const Request& r) {
        const Reader* reader = self->sessionReader(r);
        std::vector<const Book*> books;
        for (const auto& b : self->m_library.books())
            if (b.inCatalogue)
                books.push_back(&b);
        std::set<std::string> borrowed;
        if (reader)
            for (const auto& loan : self->m_state.loans(reader->code))
                borrowed.insert(loan.contentCode);
        return htmlAnswer(200, pages::catalogue(reader, books, borrowed));
    });
    on("GET", "/webapp/public/bookshelf", "page", [self](const Request& r) {
        const Reader* reader = self->sessionReader(r);
        std::vector<std::string> codes;
        for (auto& c : split(r.get_param_value("downloaded_books"), ','))
            if (!c.empty())
                codes.push_back(c);
        return htmlAnswer(200, pages::bookshelf(reader, codes, self->m_library,
                                                reader ? self->loanedBooks(reader->code) : std::vector<const Book*>{}));
    });
    for (const char* base : {"/webapp/public/reader/", "/web/public/reader/"}) {
        on("GET", std::string(base) + R"(([^/]+)/(\d+))", "page", [self](const Request& r) {
            const Book* b = self->m_library.book(r.matches[1]);
            return b ? htmlAnswer(200, pages::readerPage(self->sessionReader(r), *b)) : pageMessage(404);
        });
    }
    on("GET", R"(/(webapp|web)/public/.*)", "page", [](const Request&) { return pageMessage(404); });
}

} // namespace sim
