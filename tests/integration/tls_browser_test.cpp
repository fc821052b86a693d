// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browser screen's page on the real web engine against HTTPS servers whose certificates must not be
// accepted: the certificate error is reported and refused, the page does not load, and the server never
// receives the request that carries the sign-in token.
#include "tls_fixture.h"

#include "app/browser/browser_web_page.h"
#include "platform/web_engine_platform.h"

#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <optional>

using namespace lorevane;
using test::RecordingHttpsServer;
using test::TlsMaterial;

namespace {

// The engine reads the trusted authorities of the user's NSS database once, when it starts. The test's authority
// goes there first, so a certificate issued by it fails on its name alone; called only in the harness's temporary
// home, never in a real user's. Answers what went wrong, if anything.
std::optional<QString> trustTestAuthority()
{
    const QString certutil = QStandardPaths::findExecutable(QStringLiteral("certutil"));
    if (certutil.isEmpty())
        return QStringLiteral("certutil (libnss3-tools) is not installed");
    const QString db = QDir::home().filePath(QStringLiteral(".pki/nssdb"));
    QDir().mkpath(db);
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(certutil, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    const QString dbArg = QStringLiteral("sql:") + db;
    if (!QFile::exists(db + QStringLiteral("/cert9.db")) &&
        !run({QStringLiteral("-N"), QStringLiteral("-d"), dbArg, QStringLiteral("--empty-password")}))
        return QStringLiteral("certutil could not create %1").arg(db);
    if (!run({QStringLiteral("-A"), QStringLiteral("-d"), dbArg, QStringLiteral("-n"),
              QStringLiteral("lorevane-test-authority"), QStringLiteral("-t"), QStringLiteral("C,,"),
              QStringLiteral("-i"), test::TlsMaterial::instance().authority.certificate}))
        return QStringLiteral("certutil could not add the test authority");
    return std::nullopt;
}

class TlsBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QDir::homePath().startsWith(QDir::tempPath()))
            s_trustFailure = trustTestAuthority();
        else
            s_skipBecause = QStringLiteral("runs under scripts/test.sh (temporary HOME)");
    }
    // Outside the harness the two trusted-authority cases skip; inside it, failing to set the trust up fails them.
    void requireTrustedAuthority()
    {
        if (s_skipBecause)
            GTEST_SKIP() << s_skipBecause->toStdString();
        ASSERT_FALSE(s_trustFailure.has_value()) << s_trustFailure->toStdString();
    }
    static inline std::optional<QString> s_skipBecause;
    static inline std::optional<QString> s_trustFailure;

    ~TlsBrowserTest() override
    {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Loads the address in the app's page on the app's profile; answers whether the load succeeded.
    bool load(const QString& address)
    {
        view = new QWebEngineView;
        auto* page = new BrowserWebPage(platform.profile(), view);
        view->setPage(page);
        QObject::connect(page, &QWebEnginePage::certificateError, page,
                         [this](const QWebEngineCertificateError& error) {
                             certificateErrors << error.type();
                             errorHosts << error.url().host();
                             if (acceptCertificates) {
                                 QWebEngineCertificateError decision = error;
                                 decision.acceptCertificate();
                             }
                         });
        QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                                 loaded = true;
                             else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                                 loaded = false;
                         });
        view->resize(800, 600);
        view->show();
        view->load(QUrl(address));
        EXPECT_TRUE(test::waitUntil([&] { return loaded.has_value(); }, 20000)) << "the load never ended";
        return loaded.value_or(false);
    }

    void expectRefused(const RecordingHttpsServer& server)
    {
        const QString address = server.origin() + QStringLiteral("/webapp/public/?token=") +
                                test::signInToken() + QStringLiteral("&x=1");
        EXPECT_FALSE(load(address));
        EXPECT_FALSE(certificateErrors.isEmpty()) << "no certificate error was reported";
        EXPECT_TRUE(errorHosts.contains(QStringLiteral("127.0.0.1")));
        EXPECT_NE(view->title(), QStringLiteral("Reached"));
        EXPECT_TRUE(server.received().empty())
            << "the server received " << server.received().size() << " request(s)";
    }

    WebEnginePlatform platform;
    QWebEngineView* view = nullptr;
    QList<QWebEngineCertificateError::Type> certificateErrors;
    QStringList errorHosts;
    std::optional<bool> loaded;
    bool acceptCertificates = false; // the control case only: what a page that accepted would let through
};

TEST_F(TlsBrowserTest, ASelfSignedCertificateIsRefused)
{
    RecordingHttpsServer server(TlsMaterial::instance().selfSigned);
    expectRefused(server);
}

// Issued by a trusted authority, but for another host: refused for the name alone.
TEST_F(TlsBrowserTest, ACertificateForAnotherHostIsRefused)
{
    requireTrustedAuthority();
    if (HasFatalFailure() || IsSkipped())
        return;
    RecordingHttpsServer server(TlsMaterial::instance().forOtherHost);
    expectRefused(server);
    EXPECT_EQ(certificateErrors, QList{QWebEngineCertificateError::CertificateCommonNameInvalid});
}

// The control for the case above: the same authority's certificate for this host loads without any error, so the
// trust is in place and the refusal above is the name check's.
TEST_F(TlsBrowserTest, ACertificateFromTheTrustedAuthorityForThisHostLoads)
{
    requireTrustedAuthority();
    if (HasFatalFailure() || IsSkipped())
        return;
    RecordingHttpsServer server(TlsMaterial::instance().forLoopback);
    EXPECT_TRUE(load(server.origin() + QStringLiteral("/webapp/public/")));
    EXPECT_TRUE(certificateErrors.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return view->title() == QStringLiteral("Reached"); }));
}

// The control: a page that accepted the same certificate would load and hand the server the token, so the
// empty records above mean the app's page refused it.
TEST_F(TlsBrowserTest, AcceptingTheCertificateWouldLetTheTokenThrough)
{
    RecordingHttpsServer server(TlsMaterial::instance().selfSigned);
    acceptCertificates = true;
    EXPECT_TRUE(load(server.origin() + QStringLiteral("/webapp/public/?token=") + test::signInToken()));
    EXPECT_FALSE(certificateErrors.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return view->title() == QStringLiteral("Reached"); }));
    const auto received = server.received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].target, "/webapp/public/?token=" + test::signInToken().toStdString());
}

} // namespace
