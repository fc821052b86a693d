// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Deep links end to end: the host program as a separate process against the library simulator, on the test's
// display and keyring, with a private home per test. What the program does is read from the simulator's
// request log (what its web view and API client asked for), from its files and keyring entries, and from its
// debug log on stderr.
#include "core/store/store_layout.h"
#include "platform/keychain_secure_store.h"

#include "support/library_sim.h"
#include "support/task_helpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>
#include <deque>
#include <functional>
#include <memory>

using namespace lorevane;

namespace {

const QString kAuthToken = store::authTokenKey();
const QStringList kSampleBooks = {"EB0001", "EB0002", "EB0003", "EB0004",
                                  "EB0005", "EB0006", "EB0007", "EB0008"};
const QRegularExpression kKeyParameter(
    QStringLiteral("[?&]key=[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}(&|$)"));

// One launch of the program, its debug log collected as it comes.
struct Launch {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString log;
};

class HostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QString binary = qEnvironmentVariable("LOREVANE_TEST_HOST_BINARY");
        ASSERT_FALSE(binary.isEmpty()) << "LOREVANE_TEST_HOST_BINARY names the test host program";
        program = binary;

        // A home of its own: settings, books, the web engine's profile and the single-instance socket.
        const QDir dir(home.path());
        for (const char* sub : {".config", ".local/share", ".cache", "run"})
            ASSERT_TRUE(dir.mkpath(QLatin1String(sub)));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath("run"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath(".config"));
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
        env.insert("XDG_CACHE_HOME", dir.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QT_LOGGING_RULES", "lorevane.*.debug=true");
        const Config config = sim.config();
        env.insert("LOREVANE_TEST_LIBRARY_ORIGIN", config.libraryOrigin());
        env.insert("LOREVANE_TEST_ALT_READER_BASE_URL", config.altReaderBaseUrl());
        env.insert("LOREVANE_TEST_PROBE_HOST", config.probeHost());

        clearKeyring();
    }

    void TearDown() override
    {
        // Every launch ends here, whatever the test's outcome; the death signal covers a crash of this
        // program.
        for (Launch& launch : launches) {
            if (launch.process->state() != QProcess::NotRunning) {
                launch.process->kill();
                launch.process->waitForFinished(10000);
            }
        }
        if (HasFailure()) {
            for (std::size_t i = 0; i < launches.size(); ++i)
                std::fprintf(stderr, "--- launch %zu log ---\n%s\n", i + 1, qPrintable(launches[i].log));
        }
        clearKeyring();
    }

    // The program's entries in the test keyring: the sign-in token and every sample book's key and IV.
    void clearKeyring()
    {
        test::await(keychain.remove(kAuthToken));
        for (const QString& code : kSampleBooks) {
            test::await(keychain.remove(store::encryptKeyKey(code)));
            test::await(keychain.remove(store::encryptIvKey(code)));
        }
    }

    Launch& launch(const QStringList& arguments)
    {
        launches.emplace_back();
        Launch& launch = launches.back();
        QProcess& process = *launch.process;
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&launch] {
            launch.log += QString::fromUtf8(launch.process->readAllStandardError());
        });
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
        return launch;
    }

    static bool logs(Launch& launch, const QString& text, int timeoutMs = 60000)
    {
        return test::waitUntil([&] { return launch.log.contains(text); }, timeoutMs);
    }

    // The first request of the simulator's log that matches, waiting for it to arrive.
    std::optional<QJsonObject> waitForRequest(const std::function<bool(const QJsonObject&)>& matches,
                                              int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            for (const QJsonObject& request : sim.requests())
                if (matches(request))
                    return request;
            if (deadline.hasExpired())
                return std::nullopt;
            test::waitUntil([] { return false; }, 250);
        }
    }

    static std::function<bool(const QJsonObject&)> pathStartsWith(const QString& prefix)
    {
        return [prefix](const QJsonObject& r) { return r.value("path").toString().startsWith(prefix); };
    }

    static std::function<bool(const QJsonObject&)> borrowListBy(const QString& token)
    {
        const QString authorization = test::LibrarySim::maskedAuthorization(token);
        return [authorization](const QJsonObject& r) {
            return r.value("route").toString() == "borrow-list" &&
                   r.value("authorization").toString() == authorization;
        };
    }

    QString documents() const { return home.filePath(".local/share/Lorevane"); }
    bool hasBook(const QString& code) const
    {
        return QFile::exists(store::bookFilePath(documents(), code)) &&
               QFile::exists(store::coverFilePath(documents(), code));
    }
    bool hasNoTraceOf(const QString& code) const
    {
        return !QFile::exists(store::bookFilePath(documents(), code)) &&
               !QFile::exists(store::coverFilePath(documents(), code));
    }
    // Whether the program's settings (the downloaded-books list) mention text.
    bool settingsMention(const QString& text) const
    {
        QDirIterator it(home.filePath(".config"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text))
                return true;
        }
        return false;
    }

    test::LibrarySim sim;
    QTemporaryDir home;
    QProcessEnvironment env;
    QString program;
    KeychainSecureStore keychain; // the product's own service name
    std::deque<Launch> launches;  // stable addresses: each launch's log handler keeps one
};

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

// The old reader's sign-in has expired (no token is stored), so nobody is asked: the link signs the new reader in,
// and the old reader's books go first because they are recorded as the old reader's.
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
