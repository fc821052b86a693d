// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Deep links end to end: the host program as a separate process against the library simulator, on the test's
// display and keyring, with a private home per test. What the program does is read from the simulator's
// request log (what its web view and API client asked for), from its files and keyring entries, and from its
// debug log on stderr.
#include "host_process_fixture.h"

using namespace lorevane;
using namespace lorevane::test;

namespace {

using HostEndToEnd = HostProcessTest;

TEST_F(HostEndToEnd, ALaunchLinkWithoutAStoredTokenOpensTheSignInPage)
{
    Launch& app = launch({QStringLiteral("lorevane://baca?content=EB0003")});

    const auto login = waitForRequest(pathStartsWith("/webapp/public/login?"));
    ASSERT_TRUE(login) << "the web view never asked for the sign-in page";
    EXPECT_TRUE(kKeyParameter.match(login->value("path").toString()).hasMatch())
        << login->value("path").toString().toStdString();
    EXPECT_TRUE(logs(app, "Deep link opens the sign-in page"));

    // Nobody is signed in: nothing was stored and no synchronisation asked for a borrow list.
    EXPECT_EQ(test::await(keychain.read(kAuthToken)), std::nullopt);
    for (const QJsonObject& r : sim.requests())
        EXPECT_NE(r.value("route").toString(), "borrow-list");
    EXPECT_FALSE(app.log.contains("EB0003")) << "links are never logged";
}

// The old reader's sign-in has expired (no token is stored), yet their books are still here: the reader is asked,
// naming the new reader, and once they agree the link signs the new reader in and the old reader's books go first.
TEST_F(HostEndToEnd, ALinkOfAnotherReaderSignsItInWipesTheOldBooksAndSynchronises)
{
    const QString oldReader = sim.tokenFor("12345");  // loans EB0001, EB0002
    const QString newReader = sim.tokenFor("S-0002"); // loans EB0003, EB0004, EB0005
    test::await(keychain.write(kAuthToken, oldReader));

    // A first session of the old reader downloads its books at start-up.
    {
        Launch& first = launch({});
        ASSERT_TRUE(waitForRequest(borrowListBy(oldReader))) << "no start-up synchronisation";
        ASSERT_TRUE(test::waitUntil(
            [&] { return hasBook("EB0001") && hasBook("EB0002") && settingsMention("EB0002"); }, 60000))
            << "the old reader's books were not stored";
        first.process->kill();
        ASSERT_TRUE(first.process->waitForFinished(10000));
    }
    sim.clearRequests();
    test::await(keychain.remove(kAuthToken));

    const QString link = QStringLiteral("lorevane://baca?content=EB0003&token=") + newReader;
    Launch& app = launch({link});
    const QString question = dialogOf(app, QStringLiteral("^Pembaca lain$"), 60000);
    ASSERT_FALSE(question.isEmpty()) << "the switch was not asked";
    EXPECT_TRUE(hasBook("EB0001")) << "nothing is wiped before the answer";
    // From "Batal", Tab goes round to "Ya".
    ASSERT_TRUE(sendKeys(question, {QStringLiteral("Tab"), QStringLiteral("Return")}));

    // The web view signs the new reader in and lands on the second host's reader for the book.
    const auto autoSignin = waitForRequest(pathStartsWith("/webapp/public/autoSignin?"));
    ASSERT_TRUE(autoSignin) << "the web view never asked for the automatic sign-in";

    // Every local user may read a process's arguments: the link it was started with is no longer among them.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(app.process->processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray arguments = cmdline.readAll();
    EXPECT_TRUE(arguments.startsWith(program.toLocal8Bit())) << "the program's own name is kept";
    EXPECT_FALSE(arguments.contains(newReader.section('.', 1).toLatin1()));
    EXPECT_FALSE(arguments.contains("lorevane:")) << arguments.toStdString();
    // The client holds tokens, keys and pages in memory: a crash of it writes no core file.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(app.process->processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QRegularExpression coreLimit(QStringLiteral("^Max core file size\\s+0\\s+0\\s"),
                                       QRegularExpression::MultilineOption);
    EXPECT_TRUE(coreLimit.match(QString::fromLatin1(limits.readAll())).hasMatch());
    const QString path = autoSignin->value("path").toString();
    EXPECT_TRUE(kKeyParameter.match(path).hasMatch()) << path.toStdString();
    const QUrlQuery query(QUrl(path).query());
    EXPECT_EQ(query.queryItemValue("auth_token", QUrl::FullyDecoded),
              test::LibrarySim::fingerprint(newReader));
    EXPECT_EQ(query.queryItemValue("targetUrl", QUrl::FullyDecoded),
              sim.config().altReaderBaseUrl() + "EB0003/0");
    EXPECT_TRUE(waitForRequest([&](const QJsonObject& r) {
        return r.value("path").toString() == "/web/public/reader/EB0003/0" &&
               r.value("host").toString() == QStringLiteral("localhost:%1").arg(sim.port());
    })) << "the reader of the second host was not reached";

    // The link's token is the stored one, and a synchronisation with it brings the new reader's books in
    // place of the old reader's.
    ASSERT_TRUE(waitForRequest(borrowListBy(newReader))) << "no synchronisation with the link's token";
    EXPECT_TRUE(
        test::waitUntil([&] { return hasBook("EB0003") && hasBook("EB0004") && hasBook("EB0005"); }, 60000));
    EXPECT_TRUE(hasNoTraceOf("EB0001"));
    EXPECT_TRUE(hasNoTraceOf("EB0002"));
    EXPECT_EQ(test::await(keychain.read(store::encryptKeyKey("EB0001"))), std::nullopt);
    EXPECT_EQ(test::await(keychain.read(kAuthToken)), newReader);
    EXPECT_TRUE(app.log.contains("Deep link opens the automatic sign-in"));

    // No sign-in token in clear in the log, neither reader's.
    for (const QString& token : {oldReader, newReader})
        EXPECT_FALSE(app.log.contains(token.section('.', 1))) << app.log.toStdString();
}

// Links from anyone: a forged token of another reader and crafted contents, handed to the running client as the
// desktop hands them. None may wipe the reader's books, replace their token or sign them out.
TEST_F(HostEndToEnd, HostileLinksNeitherWipeNorReplaceTheReaderNorSignOut)
{
    const QString reader = sim.tokenFor("12345"); // loans EB0001, EB0002
    test::await(keychain.write(kAuthToken, reader));
    Launch& app = launch({});
    ASSERT_TRUE(logs(app, "Listening for links from other launches"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return hasBook("EB0001") && hasBook("EB0002") && settingsMention("EB0002"); }, 60000));

    QString forged = sim.tokenFor("S-0002"); // the right shape and user code, another signature
    forged.chop(4);
    forged += QStringLiteral("AAAA");
    const struct {
        const char* what;
        QString link;
        QString opens; // the first address the web view asks for
    } cases[] = {
        {"a forged token of another reader", "lorevane://baca?content=EB0003&token=" + forged,
         "/webapp/public/autoSignin?"},
        {"a content that climbs to the sign-out", "lorevane://baca?content=x%2Flogout&token=" + reader,
         "/webapp/public/reader/x%2Flogout/0?"},
        {"a content that plants a token",
         "lorevane://baca?content=X%3Ftoken%3D" + forged + "&token=" + reader,
         "/webapp/public/reader/X%3Ftoken%3D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.clearRequests();
        QProcess second;
        second.setProcessEnvironment(env);
        second.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        second.start(program, {c.link});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(waitForRequest(pathStartsWith(c.opens))) << "the link was not followed";
        test::waitUntil([] { return false; }, 1500); // time for a wrongly started wipe or sign-out to show
        EXPECT_EQ(test::await(keychain.read(kAuthToken)), reader);
        EXPECT_TRUE(hasBook("EB0001") && hasBook("EB0002"));
        EXPECT_NE(test::await(keychain.read(store::encryptKeyKey("EB0001"))), std::nullopt);
        for (const QJsonObject& r : sim.requests())
            EXPECT_FALSE(r.value("path").toString().contains("/logout"))
                << r.value("path").toString().toStdString();
    }
    EXPECT_TRUE(logs(app, "Deep link sign-in refused by the library: "));
    EXPECT_FALSE(app.log.contains(forged.section('.', 2))) << "no token in the log";
}

TEST_F(HostEndToEnd, ASecondLaunchHandsItsLinkToTheRunningClientAndEnds)
{
    const QString reader = sim.tokenFor("S-0002");
    test::await(keychain.write(kAuthToken, reader));
    Launch& first = launch({});
    ASSERT_TRUE(logs(first, "Listening for links from other launches"));
    ASSERT_TRUE(waitForRequest(pathStartsWith("/webapp/public/?")))
        << "the first launch never showed its start page";

    QProcess second;
    second.setProcessEnvironment(env);
    second.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QElapsedTimer clock;
    clock.start();
    second.start(program, {QStringLiteral("lorevane://baca?content=EB0004&token=") + reader});
    const bool ended = second.waitForFinished(20000);
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the second launch kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 10000)
        << "the second launch should hand over and end without opening a window";
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("already running"));

    // The same reader's link opens the book in the running client's reader, without signing anyone in again.
    const auto reader0 = waitForRequest(pathStartsWith("/webapp/public/reader/EB0004/0?"));
    ASSERT_TRUE(reader0) << "the running client never opened the reader for the handed-over link";
    EXPECT_TRUE(kKeyParameter.match(reader0->value("path").toString()).hasMatch());
    EXPECT_TRUE(logs(first, "Deep link received from another launch"));
    EXPECT_TRUE(logs(first, "Deep link opens the reader page"));
    EXPECT_FALSE(first.log.contains("Error decoding tokens"));
    for (const QJsonObject& r : sim.requests())
        EXPECT_FALSE(r.value("path").toString().startsWith("/webapp/public/autoSignin")) << "signed in again";
}

} // namespace
