// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sample_library.h"
#include "sim_http.h"
#include "sim_state.h"

#include <httplib.h>

#include <functional>
#include <string>

namespace sim {

// The library's side over HTTP on 127.0.0.1: JSON API, covers, web pages, and the control endpoints under
// /__sim/, which answer only callers on 127.0.0.1 that name this listener in Host and present the control
// secret. Routes pass through the fault switches of SimState before and after their answer.
class SimServer {
public:
    SimServer(const SampleLibrary& library, SimState& state, bool verbose, std::string controlSecret);

    int bind(int port); // 0 picks a free port; answers the port, or -1
    bool listen();      // serves until stop()
    void stop();
    bool isRunning() const { return m_server.is_running(); }
    const std::string& origin() const { return m_origin; }
    std::string controlCookieName() const; // per port: cookies of 127.0.0.1 are shared by all its ports

private:
    using AnswerFn = std::function<Answer(const httplib::Request&)>;

    void routes();
    void controlRoutes();
    void serve(const std::string& route, const httplib::Request& req, httplib::Response& res,
               const AnswerFn& answer);
    void send(httplib::Response& res, Answer answer, const std::string& route, const Fault* fault);
    void record(const httplib::Request& req, const std::string& route);

    const Reader* bearerReader(const httplib::Request& req) const;
    const Reader* tokenReader(const std::string& token) const;
    const Reader* sessionReader(const httplib::Request& req) const;
    std::vector<const Book*> loanedBooks(const std::string& reader) const;
    Answer borrowList(const httplib::Request& req) const;
    Answer readContent(const httplib::Request& req);
    Answer getContent(const httplib::Request& req) const;
    Answer borrow(const httplib::Request& req);
    Answer cover(const httplib::Request& req) const;
    Answer home(const httplib::Request& req);
    Answer signIn(const httplib::Request& req);
    Answer autoSignIn(const httplib::Request& req);
    Answer signOut(const httplib::Request& req);
    Answer bounce(const httplib::Request& req) const;
    Answer withServiceWorker(const httplib::Request& req, Answer page) const;
    Answer errorAnswer(const std::string& route, int status) const;
    bool isOwnTarget(const std::string& url) const;
    bool isOwnHost(const httplib::Request& req) const;
    bool isControlSecret(const std::string& presented) const;
    bool carriesControlSecret(const httplib::Request& req) const;

    const SampleLibrary& m_library;
    SimState& m_state;
    const bool m_verbose;
    const std::string m_controlSecret;
    httplib::Server m_server;
    int m_port = 0;
    std::string m_origin;       // http://127.0.0.1:PORT
    std::string m_secondOrigin; // http://localhost:PORT, the other origin of cross-origin redirects
};

} // namespace sim
