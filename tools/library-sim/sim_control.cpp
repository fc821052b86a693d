// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The control endpoints under /__sim/: tests and the product tour switch faults, set loans and read the
// request log here. The pre-routing check in SimServer has already refused callers other than 127.0.0.1,
// other Host names and requests without the control secret.
#include "sim_server.h"

#include "sim_token.h"
#include "web_pages.h"

#include <nlohmann/json.hpp>

#include <map>

namespace sim {

namespace {

using json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;

// Registers the GET endpoints that inspect and change the simulator while it runs, and decides
// whether a request carries the control secret. Each control handler turns a request into an
// Answer, which a shared wrapper passes to send(). Handlers read the fixed collection from
// m_library and keep everything changeable in m_state, and most reply with the state as it stands
// after the change. httplib tries routes in the order they were added, so the catch-all patterns
// come last and controlRoutes() must run after the library's own routes are registered.
Answer controlJson(int status, const json& body)
{
    Answer a;
    a.status = status;
    a.contentType = "application/json";
    a.text = body.dump();
    return a;
}

// The doubled braces matter: the inner pair becomes a key with its value, where a single pair of
// braces would make an array of two strings.
Answer controlError(int status, const std::string& message)
{
    return controlJson(status, {{"error", message}});
}

// Only these exact lower-case spellings count as on. Everything else is off, including "TRUE" and
// the empty string that an absent parameter yields.
bool flag(const std::string& v) { return v == "1" || v == "true" || v == "on" || v == "yes"; }

constexpr const char* kSecretHeader = "X-Sim-Secret";

} // namespace

// Browsers share cookies between the ports of one host, so the port is in the name: simulators on
// 8080 and 8081 use lv_sim_8080 and lv_sim_8081 and do not overwrite each other's secret.
std::string SimServer::controlCookieName() const { return "lv_sim_" + std::to_string(m_port); }

// The port is part of the comparison: on port 8080 "LOCALHOST:8080" matches, while "localhost"
// alone does not. Another name that resolves to this machine is refused as well.
bool SimServer::isOwnHost(const Request& req) const
{
    // A missing Host fails here, and so do repeated ones, which would leave open which of them
    // counts.
    if (req.get_header_value_count("Host") != 1)
        return false;
    const std::string host = http::lower(req.get_header_value("Host"));
    const std::string port = ":" + std::to_string(m_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

// Goes through the token helper instead of ==, whose running time can depend on how many leading
// characters agree.
bool SimServer::isControlSecret(const std::string& presented) const
{
    return token::equalInConstantTime(presented, m_controlSecret);
}

// Looks at the header, then the parameter, then the cookie. A wrong value in an earlier form is
// final, even if a later form holds the right one.
bool SimServer::carriesControlSecret(const Request& req) const
{
    // The first form present decides, so a stale cookie never hides a fresh link's secret.
    if (req.has_header(kSecretHeader))
        return isControlSecret(req.get_header_value(kSecretHeader));
    if (req.has_param("secret"))
        return isControlSecret(req.get_param_value("secret"));
    // A browser adds the cookie by itself. SameSite counts every port of 127.0.0.1 as the same site, so a
    // page served by another local program must not ride on it: only our own pages and typed addresses.
    const std::string site = http::lower(req.get_header_value("Sec-Fetch-Site"));
    // Clients that send no Sec-Fetch-Site header pass this test and still need the right cookie.
    // The value "none" stands for an address the user opened directly.
    if (!site.empty() && site != "same-origin" && site != "none")
        return false;
    const std::string fromCookie = http::cookie(req, controlCookieName());
    // http::cookie() returns an empty string for a missing cookie, which is refused before any
    // comparison.
    return !fromCookie.empty() && isControlSecret(fromCookie);
}

// Called to add routes to m_server; a GET or POST route registered after this call would be
// shadowed by the catch-alls at the end.
void SimServer::controlRoutes()
{
    // The lambda copies fn because the handler stays in m_server long after this function has
    // returned. Only GET is registered, so a POST to a control path falls through to the general
    // 404.
    auto on = [this](const std::string& pattern, std::function<Answer(const Request&)> fn) {
        m_server.Get(pattern,
                     [this, fn](const Request& req, Response& res) { send(res, fn(req), {}, nullptr); });
    };

    on(R"(/__sim/?)", [this](const Request& req) {
        // Checked again because the header has precedence in carriesControlSecret(), so a request
        // can arrive with a good header and a wrong parameter; it then gets the page without a
        // cookie. The redirect target has no parameter, so it cannot loop.
        if (req.has_param("secret") && isControlSecret(req.get_param_value("secret"))) {
            // The tour's link turns into a cookie for the page's own fetches; the address bar and the history
            // then keep the bare page, not the secret.
            Answer a = http::redirectAnswer("/__sim/", 303);
            // HttpOnly hides the cookie from scripts, yet the browser still attaches it to the
            // page's fetches. The path keeps it off requests to the library's own pages.
            a.headers.emplace("Set-Cookie", controlCookieName() + "=" + m_controlSecret +
                                                "; Path=/__sim; HttpOnly; SameSite=Strict");
            return a;
        }
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        std::vector<std::vector<std::string>> loans;
        for (const auto& r : m_library.readers()) {
            // Added before the inner loop so that a reader without loans still gets an entry:
            // loans[i] must belong to readers()[i].
            loans.emplace_back();
            for (const auto& l : m_state.loans(r.code))
                loans.back().push_back(l.contentCode);
        }
        a.text = pages::control(m_library, m_state.faults(), loans);
        return a;
    });

    // Lists the loans as they are now in m_state, which may differ from the initialLoans in the
    // collection.
    on("/__sim/readers", [this](const Request&) {
        json list = json::array();
        for (const auto& r : m_library.readers()) {
            json loans = json::array();
            for (const auto& l : m_state.loans(r.code))
                loans.push_back(l.contentCode);
            list.push_back({{"code", r.code},
                            {"name", r.name},
                            {"numeric_code", r.numericCode},
                            {"token", r.token},
                            {"loans", std::move(loans)}});
        }
        return controlJson(200, {{"readers", std::move(list)}});
    });

    on("/__sim/fault", [this](const Request& req) {
        std::map<std::string, std::string> values;
        // Only parameters that were sent enter the map, so configureFault() can tell an absent one
        // from an empty one.
        for (const char* name : {"route", "kind", "status", "count"})
            if (req.has_param(name))
                values[name] = req.get_param_value(name);
        const std::string error = m_state.configureFault(values);
        if (!error.empty())
            return controlError(400, error);
        return controlJson(200, m_state.faults());
    });

    on("/__sim/faults", [this](const Request&) { return controlJson(200, m_state.faults()); });

    on("/__sim/reset", [this](const Request& req) {
        // Without the parameter this is false, so a plain reset touches the faults only.
        const bool all = flag(req.get_param_value("all"));
        if (all)
            m_state.resetAll();
        else
            m_state.resetFaults();
        return controlJson(200, {{"ok", true}, {"all", all}});
    });

    on("/__sim/outage", [this](const Request& req) {
        // Without "on" the request only reports the present setting.
        if (req.has_param("on"))
            m_state.setOutage(flag(req.get_param_value("on")));
        return controlJson(200, {{"outage", m_state.outage()}});
    });

    on("/__sim/service-worker", [this](const Request& req) {
        if (req.has_param("navigations")) {
            const std::string v = req.get_param_value("navigations");
            // Stricter than flag(): a misspelt value is an error and leaves the setting unchanged.
            if (v != "1" && v != "0")
                return controlError(400, "navigations must be 1 or 0");
            m_state.setServiceWorkerNavigations(v == "1");
        }
        return controlJson(200, {{"navigations", m_state.serviceWorkerNavigations()}});
    });

    on("/__sim/loans", [this](const Request& req) {
        const std::string reader = req.get_param_value("reader");
        if (!m_library.reader(reader))
            return controlError(400, "unknown reader \"" + reader + "\"");
        if (req.has_param("set")) {
            std::vector<std::string> codes;
            const std::string list = req.get_param_value("set");
            std::size_t start = 0;
            // Empty pieces are dropped: "EB0001,,EB0003" gives two codes, and an empty value gives
            // an empty list, which is still passed to setLoans().
            while (start <= list.size()) {
                auto end = list.find(',', start);
                // Ending at the size makes start pass it and stops the loop; npos + 1 would wrap
                // to 0 and start over.
                if (end == std::string::npos)
                    end = list.size();
                if (end > start)
                    codes.push_back(list.substr(start, end - start));
                start = end + 1;
            }
            std::string error;
            if (!m_state.setLoans(reader, codes, error))
                return controlError(400, error);
        }
        // Read back from the state, so the reply shows the result with or without a change.
        json loans = json::array();
        for (const auto& l : m_state.loans(reader))
            loans.push_back(l.contentCode);
        return controlJson(200, {{"reader", reader}, {"loans", std::move(loans)}});
    });

    on("/__sim/due", [this](const Request& req) {
        std::map<std::string, std::string> values;
        for (const char* name : {"reader", "code", "in"})
            if (req.has_param(name))
                values[name] = req.get_param_value(name);
        const std::string error = m_state.configureDue(values);
        if (!error.empty())
            return controlError(400, error);
        json loans = json::array();
        for (const auto& l : m_state.loans(values["reader"]))
            loans.push_back({{"content_code", l.contentCode}, {"due", l.due()}});
        return controlJson(200, {{"reader", values["reader"]}, {"loans", std::move(loans)}});
    });

    on("/__sim/requests", [this](const Request& req) {
        // Clearing answers with the result of clearRequests() instead of the list, so fetch the
        // log first if it is needed.
        if (flag(req.get_param_value("clear")))
            return controlJson(200, {{"cleared", m_state.clearRequests()}});
        return controlJson(200, {{"requests", m_state.requests()}});
    });

    on("/__sim/read-tokens", [this](const Request&) {
        return controlJson(200, {{"read_tokens", m_state.issuedReadTokens()}});
    });

    on("/__sim/book", [this](const Request& req) {
        // Searches the whole collection, off-catalogue books included, and does not look at loans.
        const Book* b = m_library.book(req.get_param_value("code"));
        if (!b)
            return controlError(404, "unknown content code");
        Answer a;
        a.contentType = "application/pdf";
        a.book = b->pdf;
        return a;
    });

    // Must follow the other control routes, since its pattern matches their paths too.
    on(R"(/__sim/.*)", [](const Request&) { return controlError(404, "unknown control endpoint"); });

    // Anything else is not part of the library.
    auto notFound = [this](const Request&, Response& res) {
        // Has the code and message body of the library's API errors, unlike the control endpoints'
        // single "error" field.
        send(res, controlJson(404, {{"code", 404}, {"message", "Not Found"}}), {}, nullptr);
    };
    m_server.Get(".*", notFound);
    m_server.Post(".*", notFound);
}

} // namespace sim
