// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// TLS material made at test time and a recording HTTPS server on loopback, for the tests that check that no
// request (and so no token) ever leaves over a connection whose certificate does not hold.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace lorevane::test {

// A certificate and its private key as PEM files.
struct CertificateFiles {
    QString certificate;
    QString key;
};

// Everything generated once per test program (EC P-256 keys, valid from an hour ago for a day):
// - selfSigned: its own issuer, for 127.0.0.1 and localhost; trusted by nobody;
// - authority: a CA that a test may add to the trusted set;
// - forLoopback: issued by that CA for 127.0.0.1 and localhost;
// - forOtherHost: issued by that CA for wrong.example only.
class TlsMaterial {
public:
    static const TlsMaterial& instance();

    CertificateFiles selfSigned;
    CertificateFiles authority;
    CertificateFiles forLoopback;
    CertificateFiles forOtherHost;
    QByteArray authorityPem;

private:
    TlsMaterial();
    QTemporaryDir m_dir;
};

// An HTTPS server on 127.0.0.1 (a free port) on its own thread. Every request that reaches the HTTP layer is
// recorded before it is answered; a connection whose handshake fails records nothing.
class RecordingHttpsServer {
public:
    struct Received {
        std::string target; // path and query as sent
        std::string authorization;
    };

    explicit RecordingHttpsServer(const CertificateFiles& files);
    ~RecordingHttpsServer();
    RecordingHttpsServer(const RecordingHttpsServer&) = delete;
    RecordingHttpsServer& operator=(const RecordingHttpsServer&) = delete;

    int port() const { return m_port; }
    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    std::vector<Received> received() const;

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

// A sign-in token whose user code is "U-7", as the library issues them.
QString signInToken();

} // namespace lorevane::test
