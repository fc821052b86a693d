// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The API client over HTTPS to loopback servers whose certificates must not be accepted: the borrow-list call
// fails with a clear error and the server never receives a request, so the sign-in token never leaves.
#include "tls_fixture.h"

#include "core/config.h"
#include "core/http/http_errors.h"
#include "core/services/library_api.h"

#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace lorevane;
using test::RecordingHttpsServer;
using test::TlsMaterial;

namespace {

class TlsApiTest : public ::testing::Test {
protected:
    TlsApiTest() { store.values.insert(QStringLiteral("auth_token"), token); }

    ~TlsApiTest() override { QSslConfiguration::setDefaultConfiguration(originalDefaults); }

    // The test's authority joins the system's trusted set for this process, as a real authority would be.
    void trustTestAuthority()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(TlsMaterial::instance().authorityPem));
        QSslConfiguration::setDefaultConfiguration(config);
    }

    QCoro::Task<BorrowResponse> borrowList(const RecordingHttpsServer& server)
    {
        service = std::make_unique<LibraryApi>(Config(server.origin(),
                                                      QStringLiteral("https://127.0.0.1/web/public/reader/"),
                                                      QStringLiteral("localhost")),
                                               store);
        return service->getBorrowList();
    }

    void expectRefusedWithoutSending(const RecordingHttpsServer& server, const char* expectedReason)
    {
        test::LogCapture log;
        try {
            test::await(borrowList(server));
            FAIL() << "the call succeeded over a certificate that must be refused";
        } catch (const http::RequestException& e) {
            EXPECT_EQ(e.reason(), http::RequestException::Reason::Network);
            EXPECT_TRUE(e.description().contains(QStringLiteral("SSL handshake failed")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(expectedReason), Qt::CaseInsensitive))
                << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(token));
        }
        EXPECT_TRUE(server.received().empty())
            << "the server received " << server.received().size() << " request(s)";
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains(token)) << line.toStdString();
        // A refused connection says nothing about the token: it stays stored.
        EXPECT_EQ(store.values.value(QStringLiteral("auth_token")), token);
    }

    const QString token = test::signInToken();
    test::MemorySecureStore store;
    std::unique_ptr<LibraryApi> service;
    const QSslConfiguration originalDefaults = QSslConfiguration::defaultConfiguration();
};

TEST_F(TlsApiTest, ASelfSignedCertificateIsRefusedBeforeAnyRequest)
{
    RecordingHttpsServer server(TlsMaterial::instance().selfSigned);
    expectRefusedWithoutSending(server, "self-signed");
}

TEST_F(TlsApiTest, ACertificateForAnotherHostIsRefusedEvenFromATrustedAuthority)
{
    trustTestAuthority();
    RecordingHttpsServer server(TlsMaterial::instance().forOtherHost);
    expectRefusedWithoutSending(server, "host name");
}

// The control for both: the same client, the same trusted authority and a certificate that names the host.
// The call goes through and the server sees the token, so the empty records above mean nothing was sent.
TEST_F(TlsApiTest, AValidCertificateForTheHostCarriesTheRequest)
{
    trustTestAuthority();
    RecordingHttpsServer server(TlsMaterial::instance().forLoopback);
    const BorrowResponse response = test::await(borrowList(server));
    EXPECT_TRUE(response.data.borrowList.isEmpty());
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/api25/public/api/borrow-list");
    EXPECT_EQ(received[0].authorization, "Bearer " + token.toStdString());
}

} // namespace
