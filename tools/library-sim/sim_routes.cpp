// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The library's routes: the JSON API with its bearer-token rule, the covers, and the web pages with their
// session cookie. Each answer passes through SimServer::serve, where the fault switches apply.
#include "sim_server.h"

#include "sim_token.h"
#include "web_pages.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <set>

namespace sim {

namespace {

using json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;
using namespace http;

// sessionCookie, sessionReader and signOut share this name; if they differed, a session would be
// set under one name and looked up or cleared under another.
constexpr const char* kSessionCookie = "lv_session";

// With neither Max-Age nor Expires, the browser treats this as a session cookie. Path=/ sends it
// to the /web/public/ reader pages as well as to /webapp/public/. The id goes in unescaped, so it
// must hold no semicolon or line break.
std::string sessionCookie(const std::string& id)
{
    return std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax";
}

// The offset is fixed at UTC+7, so the text doesn't depend on the host's time zone: 0 seconds
// gives "1970-01-01 07:00:00".
std::string dateText(std::int64_t secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone(7 * 3600))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Uses the same offset as dateText so that both forms of a loan date name the same day; 0 seconds
// gives "1 Januari 1970". A moment at 18:00 UTC already falls on the next day here.
std::string dateFormatted(std::int64_t secs)
{
    static const char* const months[] = {"Januari",   "Februari", "Maret",    "April",
                                         "Mei",       "Juni",     "Juli",     "Agustus",
                                         "September", "Oktober",  "November", "Desember"};
    const QDate d = QDateTime::fromSecsSinceEpoch(secs, QTimeZone(7 * 3600)).date();
    return std::to_string(d.day()) + " " + months[d.month() - 1] + " " + std::to_string(d.year());
}

} // namespace

// Gives the reader of an API request, or null when the header is missing, has no space, names
// another scheme or holds a token that tokenReader refuses. Callers turn null into 401. The
// session cookie is not consulted.
const Reader* SimServer::bearerReader(const Request& req) const
{
    if (!req.has_header("Authorization"))
        return nullptr;
    const std::string value = req.get_header_value("Authorization");
    const auto space = value.find(' ');
    if (space == std::string::npos || lower(value.substr(0, space)) != "bearer")
        return nullptr;
    // Everything after the first space is the token, so a second space would become part of it and
    // the comparison in tokenReader would fail.
    return tokenReader(value.substr(space + 1));
}

const Reader* SimServer::tokenReader(const std::string& token) const
{
    // As a real library checks the signature: only a token this run issued signs its reader in. A token
    // with a reader's code and any other signature (a forged one) is nobody's.
    const auto code = token::readerCode(token);
    const Reader* reader = code ? m_library.reader(*code) : nullptr;
    return reader && reader->token == token ? reader : nullptr;
}

// Page counterpart of bearerReader: cookie to session id, id to reader code, code to reader. Null
// means nobody is signed in, which the pages accept as a normal case.
const Reader* SimServer::sessionReader(const Request& req) const
{
    const std::string id = cookie(req, kSessionCookie);
    if (id.empty())
        return nullptr;
    const auto code = m_state.sessionReader(id);
    return code ? m_library.reader(*code) : nullptr;
}

// Loans whose code the library doesn't know are skipped, so the result can be shorter than the
// loan list.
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
    // Starts as an explicit array so that a reader without loans gets [] and not null.
    json list = json::array();
    for (const auto& loan : m_state.loans(reader->code)) {
        const Book* b = m_library.book(loan.contentCode);
        if (!b)
            continue;
        const std::int64_t returning = loan.due();
        // Each entry is a pair that starts with a string, which makes nlohmann build an object,
        // and ordered_json keeps the keys in this order. A missing eisbn stays in the object as
        // null. Cover addresses begin with m_origin even if the request came by the other name;
        // the "foreign-covers" fault in serve looks for that prefix. The code is percent-encoded
        // there, so a space becomes %20.
        list.push_back({
            {"content_code", b->contentCode},
            {"loan_date", dateText(loan.loanedAt)},
            {"returning_date", dateText(returning)},
            {"loan_date_formatted", dateFormatted(loan.loanedAt)},
            {"returning_date_formatted", dateFormatted(returning)},
            {"cover", m_origin + "/covers/" +
                          QUrl::toPercentEncoding(QString::fromStdString(b->contentCode)).toStdString() +
                          ".jpg"},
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

// First step of reading a book: trades a sign-in and a loan for a read token that getContent
// takes. An unknown book and a book not on loan give the same 404.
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

// Second step of reading: the token in the path is the credential, and no Authorization header is
// looked at. The grant is used only after the Valid case.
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
    // Shares ownership of the PDF, since the provider that send sets up reads the bytes after this
    // handler has returned.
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
    // A false result is still answered with 200; only newly_borrowed tells the client that this
    // call added no loan.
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
    // The string serves as a byte buffer here; send goes by its size, so zero bytes in the JPEG do
    // no harm.
    a.text = b->coverJpeg;
    return a;
}

Answer SimServer::home(const Request& req)
{
    // The sign-in address carries the token; a browser that arrives with it is signed in from then on.
    const Reader* reader = nullptr;
    Answer a;
    if (req.has_param("token")) {
        reader = tokenReader(req.get_param_value("token"));
        if (reader)
            a.headers.emplace("Set-Cookie", sessionCookie(m_state.openSession(reader->code)));
    }
    // Reached without a token and also with a refused one, so a stale token in the address doesn't
    // hide a session the browser already has.
    if (!reader)
        reader = sessionReader(req);
    Answer page =
        htmlAnswer(200, pages::home(reader, reader ? loanedBooks(reader->code) : std::vector<const Book*>{}));
    // htmlAnswer builds a fresh Answer, so the cookie gathered in a must be moved over or the new
    // session would never reach the browser.
    page.headers = std::move(a.headers);
    return page;
}

// The chosen account's code is enough; no password is asked. The redirect carries the token to
// home, which opens a session of its own, and that later cookie replaces the one set here.
Answer SimServer::signIn(const Request& req)
{
    const Reader* reader = m_library.reader(req.get_param_value("reader"));
    if (!reader)
        return htmlAnswer(400, pages::message(400, "Akun tidak dikenal", "Pilih salah satu akun anggota."));
    Answer a = redirectAnswer("/webapp/public/?token=" + reader->token);
    a.headers.emplace("Set-Cookie", sessionCookie(m_state.openSession(reader->code)));
    return a;
}

// Decides whether autoSignIn may redirect to a caller's address. An empty string is refused and so
// leads to the home page.
bool SimServer::isOwnTarget(const std::string& url) const
{
    // Browsers read "//host" and "/\host" as addresses on another host, so the second character is
    // checked too: "/webapp/public/catalog" passes, "//host/x" doesn't.
    if (url.size() > 1 && url[0] == '/' && url[1] != '/' && url[1] != '\\')
        return true;
    if (url == "/")
        return true;
    // The slash after the origin ends the port number; without it, port 8080 would also match an
    // address on port 80801.
    return url.rfind(m_origin + "/", 0) == 0 || url.rfind(m_secondOrigin + "/", 0) == 0;
}

// A refused token leads to the login page with no cookie set. Otherwise the new cookie alone
// carries the sign-in, as the token isn't passed on to the target.
Answer SimServer::autoSignIn(const Request& req)
{
    const Reader* reader = tokenReader(req.get_param_value("auth_token"));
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
    // Ends the session on the server as well, so the id stops working even if a client keeps the
    // cookie.
    if (!id.empty())
        m_state.closeSession(id);
    Answer a = htmlAnswer(200, pages::loggedOut());
    // Max-Age=0 makes the browser drop the cookie, but only if name and Path match those in
    // sessionCookie.
    a.headers.emplace("Set-Cookie",
                      std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    return a;
}

Answer SimServer::bounce(const Request& req) const
{
    // A hop through the other origin and back, for tests; only to this listener's two names, so it is no
    // open redirect. Parsed strictly: a raw line break or a user part in the address is refused.
    const QUrl to(QString::fromStdString(req.get_param_value("to")), QUrl::StrictMode);
    const QString host = to.host();
    // QUrl::port() gives -1 when the address names no port, so the port must be written out.
    if (!to.isValid() || to.scheme() != QLatin1String("http") || !to.userInfo().isEmpty() ||
        to.port() != m_port || (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
        return pageMessage(400);
    return redirectAnswer(to.toString(QUrl::FullyEncoded).toStdString());
}

// Only answers typed exactly kHtml are changed, which leaves the sw.js script alone; reader pages
// under /web/public/ fail the path test.
Answer SimServer::withServiceWorker(const Request& req, Answer page) const
{
    // With the switch on every page of the web application registers the worker, the sign-in page included,
    // so the sign-in post and its redirect are answered by the worker once it controls the page.
    if (page.contentType == kHtml && req.path.rfind("/webapp/public/", 0) == 0 &&
        m_state.serviceWorkerNavigations())
        page.text = pages::withServiceWorker(std::move(page.text));
    return page;
}

// httplib tries patterns in the order they were registered and takes the first that matches the
// whole path, so the order below matters.
void SimServer::routes()
{
    auto on = [this](const char* method, const std::string& pattern, const std::string& route, AnswerFn fn) {
        // The capture copies the old fn before the assignment, so the wrapper calls the original
        // and not itself. Wrapping here puts the worker's script in the page before serve applies
        // a fault.
        if (route == "page")
            fn = [this, fn](const Request& r) { return withServiceWorker(r, fn(r)); };
        auto handler = [this, route, fn](const Request& req, Response& res) { serve(route, req, res, fn); };
        if (std::string(method) == "GET")
            m_server.Get(pattern, handler);
        else
            m_server.Post(pattern, handler);
    };
    auto self = this;

    on("GET", "/api25/public/api/borrow-list", "borrow-list",
       [self](const Request& r) { return self->borrowList(r); });
    on("GET", R"(/api25/public/api/read-content/([^/]+))", "read-content",
       [self](const Request& r) { return self->readContent(r); });
    on("GET", R"(/api25/public/api/get-content/([^/]+))", "get-content",
       [self](const Request& r) { return self->getContent(r); });
    on("POST", R"(/api25/public/api/borrow/([^/]+))", "borrow",
       [self](const Request& r) { return self->borrow(r); });
    // The code may contain dots: "a.b.jpg" gives "a.b".
    on("GET", R"(/covers/([^/]+)\.jpg)", "cover", [self](const Request& r) { return self->cover(r); });

    on("GET", "/webapp/public", "page", [](const Request& r) {
        // Works on the raw target, so a query such as "?token=x" reaches home with its escapes
        // unchanged.
        const auto q = r.target.find('?');
        return redirectAnswer("/webapp/public/" +
                              (q == std::string::npos ? std::string() : r.target.substr(q)));
    });
    on("GET", "/webapp/public/", "page", [self](const Request& r) { return self->home(r); });
    on("GET", "/webapp/public/login", "page",
       [self](const Request&) { return htmlAnswer(200, pages::login(self->m_library.readers())); });
    on("POST", "/webapp/public/login", "page", [self](const Request& r) { return self->signIn(r); });
    on("GET", "/webapp/public/autoSignin", "page", [self](const Request& r) { return self->autoSignIn(r); });
    on("GET", "/webapp/public/logout", "page", [self](const Request& r) { return self->signOut(r); });
    on("GET", "/webapp/public/sw.js", "page", [self](const Request&) {
        Answer a;
        a.contentType = "text/javascript";
        // Revalidated at each of the browser's update checks, so a flip of the switch reaches a worker
        // already installed.
        a.headers.emplace("Cache-Control", "no-cache");
        a.text = pages::serviceWorker(self->m_state.serviceWorkerNavigations());
        return a;
    });
    on("GET", "/webapp/public/bounce", "page", [self](const Request& r) { return self->bounce(r); });
    on("GET", "/webapp/public/catalog", "page", [self](const Request& r) {
        const Reader* reader = self->sessionReader(r);
        std::vector<const Book*> books;
        // The loop variable must stay a reference, because the address of a per-turn copy would
        // dangle. Books outside the catalogue are only left out of this list; borrow and the
        // reader page don't test inCatalogue.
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
        // Empty items are dropped, so "a,,b" gives two codes. Codes are not checked against the
        // library here.
        for (auto& c : split(r.get_param_value("downloaded_books"), ','))
            if (!c.empty())
                codes.push_back(c);
        return htmlAnswer(
            200, pages::bookshelf(reader, codes, self->m_library,
                                  reader ? self->loanedBooks(reader->code) : std::vector<const Book*>{}));
    });
    for (const char* base : {"/webapp/public/reader/", "/web/public/reader/"}) {
        // The trailing number must be digits for the route to match, but its value isn't read. The
        // page is served without a session too.
        on("GET", std::string(base) + R"(([^/]+)/(\d+))", "page", [self](const Request& r) {
            const Book* b = self->m_library.book(r.matches[1]);
            return b ? htmlAnswer(200, pages::readerPage(self->sessionReader(r), *b)) : pageMessage(404);
        });
    }
    // Must stay last, since it would otherwise take the page requests meant for the GET routes
    // above.
    on("GET", R"(/(webapp|web)/public/.*)", "page", [](const Request&) { return pageMessage(404); });
}

} // namespace sim
