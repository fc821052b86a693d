// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Synchronisation runs killed with SIGKILL at random moments, against the simulator, with the real keyring, a
// real preferences file and a real documents directory shared by every run. After each kill the store must be
// consistent as it stands: the list parses, every listed book is stored, every book that counts as downloaded
// decrypts to the bytes the library served, every cover is whole. A last run to its end must then bring everything in line with the
// loans.
//
// LOREVANE_CRASH_POINTS sets the number of kills (default 20); LOREVANE_CRASH_SEED replays a printed seed.
#include "core/services/book_service.h"
#include "core/services/reader_wipe.h"
#include "core/store/atomic_file.h"
#include "core/store/store_layout.h"
#include "platform/fixed_app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include "support/library_sim.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <vector>

using namespace lorevane;

namespace {

constexpr int kBooks = 6;

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

class SyncCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docs.isValid());
        ASSERT_TRUE(prefsDir.isValid());
        sim = std::make_unique<test::LibrarySim>(
            QStringList{QStringLiteral("--books"), QString::number(kBooks), QStringLiteral("--book-bytes"),
                        QStringLiteral("4M")});
        config = std::make_unique<Config>(sim->config());
        for (int i = 1; i <= kBooks; ++i) {
            const QString code = QStringLiteral("BENCH%1").arg(i, 4, 10, QLatin1Char('0'));
            codes << code;
            served.insert(code, sim->bookBytes(code));
        }
        test::await(store.write(QStringLiteral("auth_token"), sim->tokenFor(QStringLiteral("bench"))));
    }

    // Starts one run in a child process; with killAfterMs >= 0 kills it then. Answers true when it was killed
    // before it ended by itself.
    bool runChild(int killAfterMs, qint64* elapsedMs = nullptr, const QString& task = QStringLiteral("run"))
    {
        QProcess child;
        child.setProgram(QStringLiteral(LOREVANE_SYNC_CRASH_CHILD));
        child.setArguments({config->libraryOrigin(), docs.path(), prefsFile(), service, task});
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        child.start();
        EXPECT_TRUE(child.waitForStarted(10000));
        if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs))
            ::kill(pid_t(child.processId()), SIGKILL);
        EXPECT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(120000));
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        // A run may end by itself just before the kill: only a crash exit counts as a kill point.
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        if (!killed) {
            EXPECT_EQ(child.exitCode(), 0);
        }
        return killed;
    }

    QString prefsFile() const { return prefsDir.filePath(QStringLiteral("prefs.ini")); }

    // The list as a fresh process would read it; fails the test when it does not parse.
    QStringList listed()
    {
        SettingsPreferences prefs(prefsFile());
        QStringList result;
        if (const auto text = prefs.getString(QStringLiteral("downloaded_books_data"))) {
            try {
                for (const BorrowItem& item : borrowItemsFromJsonText(*text))
                    result << item.contentCode;
            } catch (...) {
                ADD_FAILURE() << "the downloaded-books list does not parse: "
                              << text->left(200).toStdString();
            }
        }
        return result;
    }

    // What must hold at any moment: nothing that counts as downloaded is damaged.
    void expectConsistent(const QString& when)
    {
        const QStringList shelf = listed(); // must parse
        BookService service(*config, store, dirs);
        // The offline shelf opens every book it lists: none without its file or keys.
        for (const QString& code : shelf)
            EXPECT_TRUE(test::await(service.isBookDownloaded(code)))
                << when.toStdString() << ": " << code.toStdString() << " is listed but not stored";
        for (const QString& code : std::as_const(codes)) {
            const bool downloaded = test::await(service.isBookDownloaded(code));
            if (downloaded) {
                EXPECT_EQ(test::await(service.decryptPdf(code)), served.value(code))
                    << when.toStdString() << ": " << code.toStdString() << " counts as downloaded";
            }
            QFile cover(store::coverFilePath(docs.path(), code));
            if (cover.open(QIODevice::ReadOnly)) {
                const QByteArray jpeg = cover.readAll();
                EXPECT_TRUE(jpeg.startsWith("\xFF\xD8") && jpeg.endsWith("\xFF\xD9"))
                    << when.toStdString() << ": the cover of " << code.toStdString() << " is not whole";
            }
        }
    }

    QTemporaryDir docs;
    QTemporaryDir prefsDir;
    std::unique_ptr<test::LibrarySim> sim;
    std::unique_ptr<Config> config;
    QStringList codes;
    QHash<QString, QByteArray> served;
    const QString service =
        QStringLiteral("lorevane-crash-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainSecureStore store{service};
    FixedAppDirectories dirs{docs.path()};
};

TEST_F(SyncCrashTest, KilledRunsNeverLeaveADamagedBookAndALastRunRepairsEverything)
{
    const int points = envInt("LOREVANE_CRASH_POINTS", 20);
    const quint32 seed =
        quint32(envInt("LOREVANE_CRASH_SEED", int(QRandomGenerator::system()->bounded(1 << 30))));
    std::cout << "crash points: " << points << ", seed: " << seed << " (LOREVANE_CRASH_SEED=" << seed
              << " replays it)" << std::endl;
    QRandomGenerator random(seed);

    // A whole first run tells how long one takes; kills then fall anywhere within that.
    qint64 fullMs = 0;
    runChild(-1, &fullMs);
    expectConsistent(QStringLiteral("after the first run"));
    const int window = int(qMax<qint64>(fullMs, 300));

    int kills = 0;
    for (int attempt = 0; kills < points && attempt < 10 * points; ++attempt) {
        // Other loans each time, so that runs prune and download as well as resume.
        QStringList loans;
        for (const QString& code : std::as_const(codes))
            if (random.bounded(3) != 0)
                loans << code;
        sim->setLoans(QStringLiteral("bench"), loans);
        const int delay = int(random.bounded(window));
        const bool killed = runChild(delay);
        kills += killed;
        const QString when = QStringLiteral("kill point %1 (attempt %2, %3 ms, loans %4)")
                                 .arg(kills)
                                 .arg(attempt)
                                 .arg(delay)
                                 .arg(loans.join(QLatin1Char(',')));
        if (killed)
            std::cout << when.toStdString() << std::endl;
        expectConsistent(when);
        if (HasFailure())
            return;
    }
    EXPECT_EQ(kills, points) << "most runs ended before their kill";
    std::cout << "kill points survived: " << kills << std::endl;

    const QStringList finalLoans{codes[0], codes[2], codes[3], codes[5]};
    sim->setLoans(QStringLiteral("bench"), finalLoans);
    ASSERT_FALSE(runChild(-1));
    expectConsistent(QStringLiteral("after the last run"));
    QStringList list = listed();
    list.sort();
    EXPECT_EQ(list, finalLoans);
    BookService service(*config, store, dirs);
    for (const QString& code : std::as_const(codes)) {
        const bool loaned = finalLoans.contains(code);
        EXPECT_EQ(test::await(service.isBookDownloaded(code)), loaned) << code.toStdString();
        EXPECT_EQ(QFile::exists(store::bookFilePath(docs.path(), code)), loaned) << code.toStdString();
        EXPECT_EQ(QFile::exists(store::coverFilePath(docs.path(), code)), loaned) << code.toStdString();
    }
    for (const QString& dir : {docs.path(), store::coversDirectoryPath(docs.path())}) {
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(store::isTemporaryFileName(name)) << "left behind: " << name.toStdString();
    }
}

// Sign-outs killed at random moments on a shared computer: the next start finishes the wipe, so no book file,
// cover, plaintext copy or key of the reader stays. A kill before the wipe began leaves the reader signed in
// with every book intact instead.
TEST_F(SyncCrashTest, ASignOutCutShortIsFinishedAtTheNextStart)
{
    const int points = envInt("LOREVANE_WIPE_CRASH_POINTS", 6);
    const quint32 seed =
        quint32(envInt("LOREVANE_CRASH_SEED", int(QRandomGenerator::system()->bounded(1 << 30))));
    std::cout << "wipe crash points: " << points << ", seed: " << seed << std::endl;
    QRandomGenerator random(seed);
    const QStringList keys = [&] {
        QStringList all{store::authTokenKey()};
        for (const QString& code : std::as_const(codes))
            all << store::encryptKeyKey(code) << store::encryptIvKey(code);
        return all;
    }();
    const auto filesLeft = [&] {
        QStringList left;
        for (const QString& dir : {docs.path(), store::coversDirectoryPath(docs.path())})
            for (const QString& name : QDir(dir).entryList({"*.enc", "*.pdf", "*.jpg"}, QDir::Files))
                left << name;
        return left;
    };

    qint64 wipeMs = 0;
    for (int point = 0; point <= points; ++point) {
        test::await(store.write(store::authTokenKey(), sim->tokenFor(QStringLiteral("bench"))));
        ASSERT_FALSE(runChild(-1));
        // What older versions and cut-short runs leave: a plaintext copy and an unlisted book with its keys.
        QFile legacy(store::legacyDecryptedCopyPath(docs.path(), codes[0]));
        ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
        legacy.write("%PDF-1.4 in clear");
        legacy.close();
        ASSERT_TRUE(QFile::copy(store::bookFilePath(docs.path(), codes[1]),
                                store::bookFilePath(docs.path(), QStringLiteral("STRAY0001"))));
        test::await(store.write(store::encryptKeyKey(QStringLiteral("STRAY0001")), QStringLiteral("a2V5")));

        // The first sign-out runs to its end and tells how long one takes; the others are killed within that.
        const int delay = point == 0 ? -1 : int(random.bounded(int(qMax<qint64>(wipeMs, 50))));
        const bool killed = runChild(delay, point == 0 ? &wipeMs : nullptr, QStringLiteral("sign-out"));
        ASSERT_FALSE(runChild(-1, nullptr, QStringLiteral("start")));
        const QString when = QStringLiteral("point %1 (%2 ms, %3)")
                                 .arg(point)
                                 .arg(delay)
                                 .arg(QLatin1String(killed ? "killed" : "ended"));

        if (test::await(store.read(store::authTokenKey()))) {
            // The kill came before the wipe's mark: nothing was touched, the reader is still signed in.
            EXPECT_TRUE(killed) << when.toStdString();
            expectConsistent(when);
            EXPECT_EQ(listed().size(), codes.size()) << when.toStdString();
            test::await(store.remove(store::encryptKeyKey(QStringLiteral("STRAY0001"))));
            QFile::remove(store::bookFilePath(docs.path(), QStringLiteral("STRAY0001")));
            QFile::remove(store::legacyDecryptedCopyPath(docs.path(), codes[0]));
            continue;
        }
        EXPECT_EQ(filesLeft(), QStringList()) << when.toStdString();
        for (const QString& key : keys)
            EXPECT_FALSE(test::await(store.read(key)).has_value())
                << when.toStdString() << ": " << key.toStdString();
        EXPECT_FALSE(test::await(store.read(store::encryptKeyKey(QStringLiteral("STRAY0001")))).has_value())
            << when.toStdString();
        EXPECT_TRUE(listed().isEmpty()) << when.toStdString();
        EXPECT_FALSE(SettingsPreferences(prefsFile()).getString(store::wipePendingKey()).has_value())
            << when.toStdString() << ": the wipe is finished";
        if (HasFailure())
            return;
        if (killed)
            std::cout << "wipe " << when.toStdString() << std::endl;
    }
}

// A hung first instance and a second launch, or two launches at once, on one store: while one process's run
// holds the store another skips its run, and a lock left by a killed process is taken over.
TEST_F(SyncCrashTest, OneProcessWritesTheStoreAtATimeAndACrashedOnesLockIsTakenOver)
{
    const auto borrowLists = [&] {
        int n = 0;
        for (const QJsonObject& r : sim->requests())
            n += r.value(QStringLiteral("route")).toString() == u"borrow-list";
        return n;
    };
    sim->setFault(QStringLiteral("get-content"), QStringLiteral("stall"));
    QProcess first;
    first.setProgram(QStringLiteral(LOREVANE_SYNC_CRASH_CHILD));
    first.setArguments({config->libraryOrigin(), docs.path(), prefsFile(), service});
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start();
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return borrowLists() == 1; }, 30000)) << "the first run never started";

    // The second run finds the store held and writes nothing: it does not even ask for the borrow list.
    ASSERT_FALSE(runChild(-1));
    EXPECT_EQ(borrowLists(), 1);

    // The first process dies holding the lock; the next run takes the store over and completes.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    sim->setFault(QStringLiteral("get-content"), QStringLiteral("none"));
    ASSERT_FALSE(runChild(-1));
    EXPECT_EQ(borrowLists(), 2);
    QStringList list = listed();
    list.sort();
    EXPECT_EQ(list, codes);
    expectConsistent(QStringLiteral("after the takeover"));
}

} // namespace
