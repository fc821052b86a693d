// Synchronisation against the simulator, with the real keyring, real preferences file and a real directory.
#include "core/services/book_download_manager.h"
#include "core/services/book_service.h"
#include "core/store/store_layout.h"
#include "platform/app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include "support/library_sim.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

class TempDirectories : public AppDirectories {
public:
    explicit TempDirectories(QString path) : m_path(std::move(path)) {}
    QString serviceKey() const override { return QStringLiteral("TempDirectories"); }
    QString documentsDirectory() override { return m_path; }

private:
    QString m_path;
};

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docs.isValid());
        sim = std::make_unique<test::LibrarySim>();
        config = std::make_unique<Config>(sim->config());
    }
    std::unique_ptr<BookDownloadManager> manager()
    {
        return std::make_unique<BookDownloadManager>(*config, store, prefs, dirs, coordinator);
    }
    void signIn(const QString& reader) { test::await(store.write("auth_token", sim->tokenFor(reader))); }
    int requestsTo(const QString& route)
    {
        int n = 0;
        for (const QJsonObject& r : sim->requests())
            n += r.value("route").toString() == route;
        return n;
    }
    QStringList listed()
    {
        QStringList codes;
        if (auto text = prefs.getString("downloaded_books_data"))
            for (const BorrowItem& item : borrowItemsFromJsonText(*text))
                codes << item.contentCode;
        return codes;
    }
    // Every listed book decrypts to exactly the bytes the library served.
    void expectListedBooksIntact()
    {
        BookService service(*config, store, dirs);
        for (const QString& code : listed()) {
            EXPECT_TRUE(test::await(service.isBookDownloaded(code))) << code.toStdString();
            EXPECT_EQ(test::await(service.decryptPdf(code)), sim->bookBytes(code)) << code.toStdString();
        }
    }

    QTemporaryDir docs;
    QTemporaryDir prefsDir;
    std::unique_ptr<test::LibrarySim> sim;
    std::unique_ptr<Config> config;
    KeychainSecureStore store{"lorevane-sync-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    SettingsPreferences prefs{prefsDir.filePath("prefs.ini")};
    TempDirectories dirs{docs.path()};
    std::shared_ptr<BookStoreCoordinator> coordinator = std::make_shared<BookStoreCoordinator>();
};

TEST_F(SyncTest, SignedOutDoesNothing)
{
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(sim->requests().isEmpty());
    EXPECT_TRUE(log.lines("lorevane.sync").isEmpty());
    EXPECT_TRUE(test::await(manager()->getDownloadedBooks()).isEmpty());
}

TEST_F(SyncTest, ARunStoresTheLoansEncryptedAndASecondRunOnlyAsksForTheList)
{
    signIn("12345");
    auto m = manager();
    test::LogCapture log;
    test::await(m->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    expectListedBooksIntact();
    for (const QString& code : listed()) {
        EXPECT_TRUE(QFile::exists(store::coverFilePath(docs.path(), code)));
        EXPECT_TRUE(test::await(m->getLocalCoverFile(code)).has_value());
        // The book file is not the PDF in clear.
        QFile f(store::bookFilePath(docs.path(), code));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("%PDF"));
    }
    EXPECT_TRUE(log.contains("DEBUG__get borrw response"));
    EXPECT_TRUE(log.contains("cover exist: false"));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(sim->tokenFor("12345"))) << line.toStdString();

    sim->clearRequests();
    test::await(m->startInitialDownload());
    EXPECT_EQ(sim->requests().size(), 1) << "everything present: only the borrow list";
}

TEST_F(SyncTest, ReturnedBooksArePrunedAndNewOnesAppended)
{
    signIn("S-0002");
    sim->setLoans("S-0002", {"EB0003", "EB0004"});
    test::await(manager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0003", "EB0004"}));
    QFile legacy(docs.filePath("EB0003.pdf")); // a decrypted copy an earlier version left behind
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();

    sim->setLoans("S-0002", {"EB0004", "EB0005"});
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0003")));
    EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), "EB0003")));
    EXPECT_FALSE(QFile::exists(docs.filePath("EB0003.pdf")));
    EXPECT_FALSE(test::await(store.containsKey("encrypt_key_EB0003")));
    EXPECT_FALSE(test::await(store.containsKey("encrypt_iv_EB0003")));
    expectListedBooksIntact();
}

TEST_F(SyncTest, PerBookFailuresAreLoggedAndTheRunGoesOn)
{
    signIn("S-0002");
    sim->setLoans("S-0002", {"EB0003", "EB0004"});
    sim->setFault("read-content", "status", 500, 1); // the first book's read token fails once
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0004"}));
    EXPECT_TRUE(log.anyContains("DEBUG__Error downloading book EB0003: "));

    sim->setFault("cover", "status", 404, 1);
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0004", "EB0003"})) << "a failed cover does not fail its book";
    EXPECT_TRUE(log.anyContains("DEBUG__Error downloading cover EB0003: "));
    expectListedBooksIntact();
}

TEST_F(SyncTest, ATruncatedBookNeverCountsAsDownloaded)
{
    signIn("12345");
    sim->setFault("get-content", "truncated");
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(listed().isEmpty());
    BookService service(*config, store, dirs);
    EXPECT_FALSE(test::await(service.isBookDownloaded("EB0001")));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0001")));
}

TEST_F(SyncTest, UnauthorizedRemovesTheTokenAndKeepsTheStore)
{
    signIn("12345");
    test::await(manager()->startInitialDownload());
    const QStringList before = listed();
    sim->setFault("borrow-list", "status", 401);
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(log.contains("DEBUG__Error in download manager: Exception: Unauthorized access"));
    EXPECT_EQ(test::await(store.read("auth_token")), std::nullopt);
    EXPECT_EQ(listed(), before);
}

TEST_F(SyncTest, TwoCallsAtOnceMakeOneRun)
{
    signIn("12345");
    auto m = manager();
    auto first = m->startInitialDownload();
    test::await(m->startInitialDownload());
    test::await(std::move(first));
    EXPECT_EQ(requestsTo("borrow-list"), 1);
}

TEST_F(SyncTest, ClearDuringRunsOfTwoManagersLeavesNothingBehind)
{
    signIn("S-0002");
    auto a = manager();
    auto b = manager();
    auto runA = a->startInitialDownload();
    auto runB = b->startInitialDownload();
    test::await(a->clearAllBooks());
    test::await(std::move(runA));
    test::await(std::move(runB)); // b's run may start after the clear, and then stores the loans anew
    for (const QString& code : QStringList{"EB0003", "EB0004", "EB0005"}) {
        const bool listedNow = listed().contains(code);
        EXPECT_EQ(QFile::exists(store::bookFilePath(docs.path(), code)), listedNow) << code.toStdString();
        EXPECT_EQ(test::await(store.containsKey("encrypt_key_" + code)), listedNow) << code.toStdString();
    }
    expectListedBooksIntact();

    test::await(a->clearAllBooks());
    EXPECT_EQ(prefs.getString("downloaded_books_data"), std::nullopt);
    EXPECT_TRUE(QDir(docs.path()).entryList({"*.enc"}, QDir::Files).isEmpty());
}

} // namespace
