// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The host program as a separate process against the library simulator, on the test's display and keyring, with
// a private home per test. What the program does is read from the simulator's request log (what its web view and
// API client asked for), from its files and keyring entries, and from its debug log on stderr.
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

namespace lorevane::test {

inline const QString kAuthToken = store::authTokenKey();
inline const QStringList kSampleBooks = {"EB0001", "EB0002", "EB0003", "EB0004",
                                         "EB0005", "EB0006", "EB0007", "EB0008"};
inline const QRegularExpression kKeyParameter(
    QStringLiteral("[?&]key=[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}(&|$)"));

// One launch of the program, its debug log collected as it comes.
struct Launch {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString log;
};

class HostProcessTest : public ::testing::Test {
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

    // The launch's top-level window whose title matches (a regular expression), found through the X server.
    static QString windowOf(Launch& launch, const QString& title, int timeoutMs = 20000)
    {
        QString found;
        test::waitUntil(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(launch.process->processId()),
                              QStringLiteral("--name"), title});
                search.waitForFinished(5000);
                found = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // A dialog of the launch, once it is on the screen and has had a moment to put its focus on a button.
    static QString dialogOf(Launch& launch, const QString& title, int timeoutMs = 20000)
    {
        const QString window = windowOf(launch, title, timeoutMs);
        if (!window.isEmpty())
            test::waitUntil([] { return false; }, 700);
        return window;
    }
    // Keys pressed on the keyboard, as a reader's: the window takes the X input focus first.
    static bool pressKeys(const QString& window, const QStringList& keys)
    {
        if (QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) != 0)
            return false;
        return sendKeys(QString(), keys);
    }
    // Keys sent to the window itself: a dialog keeps no X input focus where no window manager runs.
    static bool sendKeys(const QString& window, const QStringList& keys)
    {
        for (const QString& key : keys) {
            QStringList arguments{QStringLiteral("key")};
            if (!window.isEmpty())
                arguments << QStringLiteral("--window") << window;
            if (QProcess::execute(QStringLiteral("xdotool"), arguments << key) != 0)
                return false;
            test::waitUntil([] { return false; }, 150);
        }
        return true;
    }
    // The names of the launch's visible windows, to say what was on the screen when a step did nothing.
    static QString visibleWindows(Launch& launch)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(launch.process->processId()), QStringLiteral("--name"),
                      QStringLiteral(".*"), QStringLiteral("getwindowname"), QStringLiteral("%@")});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).simplified();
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

} // namespace lorevane::test
