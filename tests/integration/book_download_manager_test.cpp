// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Synchronisation against the simulator, with the real keyring, real preferences file and a real directory.
#include "core/async.h"
#include "core/models/reading_position.h"
#include "core/services/book_download_manager.h"
#include "core/services/book_service.h"
#include "core/store/atomic_file.h"
#include "core/store/book_file_device.h"
#include "core/store/store_layout.h"
#include "platform/fixed_app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include "support/library_sim.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// The store's directory on a disk that reports a fixed amount of free space (unknown by default).
class SizedDirectories : public FixedAppDirectories {
public:
    using FixedAppDirectories::FixedAppDirectories;
    qint64 availableBytes(const QString&) override { return available; }
    qint64 available = -1;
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
        return std::make_unique<BookDownloadManager>(*config, store, prefs, dirs, coordinator, clientOptions);
    }
    void signIn(const QString& reader)
    {
        test::await(store.write(store::authTokenKey(), sim->tokenFor(reader)));
    }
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
            // The viewer's way in takes the index the download kept, and reads the same bytes through it.
            std::unique_ptr<QIODevice> device = test::await(service.openPdf(code));
            auto* bookDevice = qobject_cast<store::BookFileDevice*>(device.get());
            ASSERT_NE(bookDevice, nullptr);
            EXPECT_TRUE(bookDevice->indexWasKept()) << code.toStdString();
            EXPECT_EQ(device->readAll(), sim->bookBytes(code)) << code.toStdString();
        }
    }

    QTemporaryDir docs;
    QTemporaryDir prefsDir;
    std::unique_ptr<test::LibrarySim> sim;
    std::unique_ptr<Config> config;
    KeychainSecureStore store{"lorevane-sync-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    SettingsPreferences prefs{prefsDir.filePath("prefs.ini")};
    SizedDirectories dirs{docs.path()};
    std::shared_ptr<BookStoreCoordinator> coordinator = std::make_shared<BookStoreCoordinator>();
    http::ClientOptions clientOptions;
};

TEST_F(SyncTest, SignedOutDoesNothing)
{
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(sim->requests().isEmpty());
    EXPECT_TRUE(log.lines("lorevane.sync").isEmpty());
    EXPECT_TRUE(test::await(manager()->getDownloadedBooks()).isEmpty());
}

// A sign-out in progress (or cut short, until the next start finishes it) owns the store: no run may bring the
// reader's books back meanwhile, and the shelf shows none of them.
TEST_F(SyncTest, NoRunWhileASignOutIsPending)
{
    signIn("12345");
    test::await(manager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    test::await(prefs.setString(store::wipePendingKey(), "1"));
    sim->setLoans("12345", {"EB0001", "EB0002", "EB0003"});
    sim->clearRequests();
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(sim->requests().isEmpty());
    EXPECT_TRUE(log.contains("DEBUG__A sign-out is pending; no run starts"));
    EXPECT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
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

    // A book stored by an earlier version, which kept no index, gets one from the next run, without a request.
    const QString index = store::bookIndexPath(docs.path(), "EB0001");
    ASSERT_TRUE(QFile::remove(index));
    sim->clearRequests();
    test::await(m->startInitialDownload());
    EXPECT_EQ(sim->requests().size(), 1) << "everything present: only the borrow list";
    EXPECT_TRUE(QFile::exists(index));
    expectListedBooksIntact();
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
    for (const char* code : {"EB0003", "EB0004"})
        test::await(prefs.setString(readingPositionKey(code), ReadingPosition{7, 0.5, 2}.toText()));

    sim->setLoans("S-0002", {"EB0004", "EB0005"});
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0003")));
    EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), "EB0003")));
    EXPECT_FALSE(QFile::exists(store::bookIndexPath(docs.path(), "EB0003")));
    EXPECT_FALSE(QFile::exists(docs.filePath("EB0003.pdf")));
    EXPECT_FALSE(test::await(store.containsKey("encrypt_key_EB0003")));
    EXPECT_EQ(prefs.getString(readingPositionKey("EB0003")), std::nullopt) << "where the reader was goes too";
    EXPECT_TRUE(prefs.getString(readingPositionKey("EB0004")).has_value()) << "a kept book keeps its place";
    EXPECT_FALSE(test::await(store.containsKey("encrypt_iv_EB0003")));
    expectListedBooksIntact();
}

// Some libraries hand out codes that Windows refuses in file names: such a book is stored under an escaped name,
// found again by the next run, and removed by it when returned; one stored under its bare code by an earlier
// version moves to the escaped name instead of being fetched again.
TEST_F(SyncTest, ABookWhoseCodeIsNoPortableFileNameIsStoredUnderAnEscapedNameAndOpens)
{
    const QString odd = QStringLiteral("EB:0009 \"Alam\"?");
    const QString stem = QStringLiteral("EB%3A0009 %22Alam%22%3F.");
    signIn("S-0003");
    sim->setLoans("S-0003", {odd, "EB0001"});
    test::LogCapture log;
    auto m = manager();
    test::await(m->startInitialDownload());
    EXPECT_FALSE(log.anyContains("DEBUG__Error")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(listed(), QStringList({odd, "EB0001"}));
    expectListedBooksIntact();
    EXPECT_EQ(QDir(docs.path()).entryList({"EB:*", "EB%*"}, QDir::Files),
              QStringList({stem + ".enc", stem + ".idx"}));
    EXPECT_TRUE(QFile::exists(docs.filePath("covers/" + stem + ".jpg")));
    EXPECT_EQ(test::await(m->getLocalCoverFile(odd)), docs.filePath("covers/" + stem + ".jpg"));

    // As an earlier version stored it: under the bare code.
    for (const char* suffix : {".enc", ".idx"})
        ASSERT_TRUE(QFile::rename(docs.filePath(stem + suffix), docs.filePath(odd + suffix)));
    ASSERT_TRUE(
        QFile::rename(docs.filePath("covers/" + stem + ".jpg"), docs.filePath("covers/" + odd + ".jpg")));
    sim->clearRequests();
    test::await(m->startInitialDownload());
    EXPECT_EQ(sim->requests().size(), 1) << "found again: only the borrow list";
    EXPECT_EQ(QDir(docs.path()).entryList({"EB:*", "EB%*"}, QDir::Files),
              QStringList({stem + ".enc", stem + ".idx"}));
    EXPECT_TRUE(QFile::exists(docs.filePath("covers/" + stem + ".jpg")));
    expectListedBooksIntact();

    // Files under an escaped name that no list knows are swept with their keys, like any unlisted book.
    const QString stray = QStringLiteral("X|Y");
    ASSERT_TRUE(QFile::copy(docs.filePath(stem + ".enc"), docs.filePath("X%7CY..enc")));
    test::await(store.write(store::encryptKeyKey(stray), QStringLiteral("k")));
    sim->setLoans("S-0003", {"EB0001"});
    test::await(m->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0001"}));
    EXPECT_EQ(QDir(docs.path()).entryList({"EB:*", "EB%*", "X*"}, QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(docs.filePath("covers/" + stem + ".jpg")));
    for (const QString& code : {odd, stray})
        EXPECT_FALSE(test::await(store.containsKey(store::encryptKeyKey(code)))) << code.toStdString();
}

// A library may lend a code that is, letter for letter, another code's escaped file stem. Its bare name is then
// that book's stem, not a name an earlier version gave it: fetching it takes none of that book's files, and
// returning it leaves that book whole.
TEST_F(SyncTest, ACodeThatIsAnotherCodesFileStemLeavesThatBookItsFiles)
{
    const QString odd = QStringLiteral("EB:0009 \"Alam\"?");
    const QString stem = QStringLiteral("EB%3A0009 %22Alam%22%3F."); // odd's file stem, lent as a code
    ASSERT_EQ(store::fileStem(odd), stem);
    const auto coverOf = [&](const QString& code) {
        QFile f(store::coverFilePath(docs.path(), code));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    signIn("S-0003");
    sim->setLoans("S-0003", {odd, stem});
    test::LogCapture log;
    test::await(manager()->startInitialDownload());
    EXPECT_FALSE(log.anyContains("DEBUG__Error")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(listed(), QStringList({odd, stem}));
    expectListedBooksIntact();
    EXPECT_FALSE(coverOf(odd).isEmpty());
    EXPECT_FALSE(coverOf(stem).isEmpty());
    EXPECT_NE(coverOf(odd), coverOf(stem)) << "each book keeps its own cover";

    sim->setLoans("S-0003", {odd});
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({odd}));
    expectListedBooksIntact();
    EXPECT_FALSE(coverOf(odd).isEmpty());
    for (auto path : {&store::bookFilePath, &store::bookIndexPath, &store::coverFilePath})
        EXPECT_FALSE(QFile::exists(path(docs.path(), stem))) << path(docs.path(), stem).toStdString();
    EXPECT_FALSE(test::await(store.containsKey(store::encryptKeyKey(stem))));
}

// One damaged record must not block the store: a run rebuilds the list from the library's answer, and a clear
// removes every book by the codes it can still read and by what is on disk.
TEST_F(SyncTest, ADamagedListNeitherStopsARunNorAClear)
{
    signIn("S-0002");
    sim->setLoans("S-0002", {"EB0003", "EB0004"});
    test::await(manager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0003", "EB0004"}));

    test::LogCapture log;
    // Readable codes inside records that no longer parse (a year that is not a number).
    test::await(prefs.setString("downloaded_books_data",
                                R"([{"content_code":"EB0003","year":"x"},{"content_code":"EB0004"}])"));
    sim->setLoans("S-0002", {"EB0004", "EB0005"});
    test::await(manager()->startInitialDownload());
    EXPECT_TRUE(log.anyContains("DEBUG__Stored downloaded books list is damaged; rebuilding it: "));
    EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0003"))) << "the returned book was swept";
    expectListedBooksIntact();

    for (const char* damaged : {R"([{"content_code":"EB0004","year":"x"}])", "not json at all"}) {
        SCOPED_TRACE(damaged);
        test::await(manager()->startInitialDownload());
        test::await(prefs.setString("downloaded_books_data", QString::fromLatin1(damaged)));
        test::await(manager()->clearAllBooks());
        EXPECT_EQ(prefs.getString("downloaded_books_data"), std::nullopt);
        for (const char* code : {"EB0004", "EB0005"}) {
            EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), code))) << code;
            EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), code))) << code;
            EXPECT_FALSE(test::await(store.containsKey(store::encryptKeyKey(code)))) << code;
        }
    }
}

// A run cut short (the window closed, the network gone) keeps every book it finished on the offline shelf.
TEST_F(SyncTest, BooksAreListedAsSoonAsTheyAreStored)
{
    signIn("S-0002");
    sim->setLoans("S-0002", {"EB0003", "EB0004"});
    auto m = manager();
    startDetached(m->startInitialDownload());
    // The first book's content has been served; the second one's will not come.
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("get-content") == 1; }, 20000));
    sim->setFault("get-content", "stall");
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("get-content") == 2; }, 20000));
    EXPECT_EQ(listed(), QStringList{"EB0003"});
    m.reset(); // the run ends unfinished
    sim->setFault("get-content", "none");
    EXPECT_EQ(listed(), QStringList{"EB0003"});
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
    EXPECT_EQ(test::await(store.read(store::authTokenKey())), std::nullopt);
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

// A sign-out must not wait behind a download that has stalled: the clear aborts the run's requests.
TEST_F(SyncTest, AClearDoesNotWaitBehindAStalledRun)
{
    signIn("S-0002");
    sim->setFault("get-content", "stall");
    auto running = manager();
    startDetached(running->startInitialDownload());
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("get-content") == 1; }, 20000));
    QElapsedTimer clock;
    clock.start();
    test::await(manager()->clearAllBooks()); // inactivity limit: 60 s
    EXPECT_LT(clock.elapsed(), 10000);
    sim->setFault("get-content", "none");
    EXPECT_EQ(prefs.getString("downloaded_books_data"), std::nullopt);
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0003")));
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
    EXPECT_TRUE(QDir(docs.path()).entryList({"*.enc", "*.idx"}, QDir::Files).isEmpty());
}

// The library failing in each way it can, on each request of a run. Before the faulty run the store holds
// EB0003 and EB0004; the loans have become EB0004 and EB0005, so the run has a book to prune and one to
// fetch.
enum class Outcome {
    RunEnds,       // nothing pruned, nothing fetched, the list as it was
    BookFails,     // EB0003 pruned, EB0005 neither listed nor stored
    CoverFails,    // EB0005 listed without its cover
    AllDownloaded, // the fault does not matter to this request
};

struct FaultCase {
    const char* route; // a simulator route, or "outage" for the whole library
    const char* kind;
    int status;
    Outcome outcome;
    const char* logLine; // the start of the line the run must log
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.route << "/" << c.kind << (c.status ? "/" + std::to_string(c.status) : std::string());
}

constexpr int kShortInactivityMs = 1500;
constexpr int kShortDeadlineMs = 5000;

class SyncFaultTest : public SyncTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        clientOptions.inactivityLimit = std::chrono::milliseconds(kShortInactivityMs);
        clientOptions.deadline = std::chrono::milliseconds(kShortDeadlineMs);
        // A disk with room for the margin and the test's books, never for 4 GiB.
        dirs.available = store::kFreeSpaceMargin + (qint64(256) << 20);
    }
    // No leftovers of a failed transfer: no temporary file, no partial cover.
    void expectNoTemporaryFiles()
    {
        QDirIterator it(docs.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(store::isTemporaryFileName(it.fileName())) << path.toStdString();
        }
    }
    bool downloaded(const QString& code)
    {
        BookService service(*config, store, dirs);
        return test::await(service.isBookDownloaded(code));
    }
};

TEST_P(SyncFaultTest, IsLoggedAndLeavesTheStoreConsistent)
{
    const FaultCase& c = GetParam();
    signIn("S-0002");
    sim->setLoans("S-0002", {"EB0003", "EB0004"});
    test::await(manager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0003", "EB0004"}));

    sim->setLoans("S-0002", {"EB0004", "EB0005"});
    if (QLatin1String(c.route) == QLatin1String("outage"))
        sim->setOutage(true);
    else
        sim->setFault(c.route, c.kind, c.status);
    test::LogCapture log;
    test::await(manager()->startInitialDownload(), 60000);

    EXPECT_TRUE(log.anyContains(QString::fromLatin1(c.logLine))) << log.lines().join('\n').toStdString();
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(sim->tokenFor("S-0002"))) << line.toStdString();
    EXPECT_TRUE(test::await(store.read(store::authTokenKey())).has_value())
        << "only a 401 on the borrow list signs out";
    switch (c.outcome) {
    case Outcome::RunEnds:
        EXPECT_EQ(listed(), QStringList({"EB0003", "EB0004"}));
        EXPECT_TRUE(downloaded("EB0003")) << "nothing is pruned without a borrow list";
        EXPECT_FALSE(downloaded("EB0005"));
        break;
    case Outcome::BookFails:
        EXPECT_EQ(listed(), QStringList({"EB0004"}));
        EXPECT_FALSE(downloaded("EB0003"));
        EXPECT_FALSE(downloaded("EB0005"));
        EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0005")));
        break;
    case Outcome::CoverFails:
        EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
        EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), "EB0005")));
        break;
    case Outcome::AllDownloaded:
        EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
        EXPECT_TRUE(QFile::exists(store::coverFilePath(docs.path(), "EB0005")));
        break;
    }
    expectListedBooksIntact();
    expectNoTemporaryFiles();

    // Once the library answers again, the next run catches up.
    sim->reset();
    test::await(manager()->startInitialDownload(), 60000);
    EXPECT_EQ(listed(), QStringList({"EB0004", "EB0005"}));
    EXPECT_TRUE(QFile::exists(store::coverFilePath(docs.path(), "EB0005")));
    EXPECT_FALSE(downloaded("EB0003"));
    expectListedBooksIntact();
}

#define RUN_FAILS "DEBUG__Error in download manager: "
#define BOOK_FAILS "DEBUG__Error downloading book EB0005: "
#define COVER_FAILS "DEBUG__Error downloading cover EB0005: "
#define STALLED "RequestException: No data received for 1500 ms"
#define TOO_MANY "RequestException: More than 5 redirects"
#define STATUS(n) "BadResponseException: The request returned status " #n
#define TOO_LARGE(n) "RequestException: The answer is larger than " #n " bytes"
#define TOO_LONG "RequestException: The request did not end within 5000 ms"
#define ENCODED "RequestException: The body is sent with Content-Encoding \"gzip\", not identity"

INSTANTIATE_TEST_SUITE_P(
    Faults, SyncFaultTest,
    ::testing::Values(
        FaultCase{"borrow-list", "status", 404, Outcome::RunEnds, RUN_FAILS STATUS(404)},
        FaultCase{"borrow-list", "status", 500, Outcome::RunEnds, RUN_FAILS STATUS(500)},
        FaultCase{"borrow-list", "status", 503, Outcome::RunEnds, RUN_FAILS STATUS(503)},
        FaultCase{"borrow-list", "wrong-content-type", 0, Outcome::RunEnds,
                  RUN_FAILS "FormatException: The borrow list is not a JSON object"},
        FaultCase{"borrow-list", "truncated", 0, Outcome::RunEnds, RUN_FAILS "RequestException: "},
        FaultCase{"borrow-list", "stall", 0, Outcome::RunEnds, RUN_FAILS STALLED},
        FaultCase{"borrow-list", "redirect-6", 0, Outcome::RunEnds, RUN_FAILS TOO_MANY},
        // The identity stays behind on the other origin, which refuses the request: the token is not to
        // blame.
        FaultCase{"borrow-list", "cross-origin-redirect", 0, Outcome::RunEnds, RUN_FAILS STATUS(401)},
        FaultCase{"outage", "", 0, Outcome::RunEnds, RUN_FAILS STATUS(503)},
        FaultCase{"borrow-list", "endless", 0, Outcome::RunEnds, RUN_FAILS TOO_LARGE(16777216)},
        FaultCase{"borrow-list", "huge-length", 0, Outcome::RunEnds, RUN_FAILS TOO_LARGE(16777216)},
        FaultCase{"borrow-list", "drip", 0, Outcome::RunEnds, RUN_FAILS TOO_LONG},
        FaultCase{"borrow-list", "gzip-label", 0, Outcome::RunEnds, RUN_FAILS ENCODED},

        FaultCase{"read-content", "status", 401, Outcome::BookFails, BOOK_FAILS STATUS(401)},
        FaultCase{"read-content", "status", 404, Outcome::BookFails, BOOK_FAILS STATUS(404)},
        FaultCase{"read-content", "status", 500, Outcome::BookFails, BOOK_FAILS STATUS(500)},
        FaultCase{"read-content", "status", 503, Outcome::BookFails, BOOK_FAILS STATUS(503)},
        FaultCase{"read-content", "wrong-content-type", 0, Outcome::BookFails,
                  BOOK_FAILS "FormatException: The read-token answer is not a JSON object"},
        FaultCase{"read-content", "truncated", 0, Outcome::BookFails, BOOK_FAILS "RequestException: "},
        FaultCase{"read-content", "stall", 0, Outcome::BookFails, BOOK_FAILS STALLED},
        FaultCase{"read-content", "redirect-6", 0, Outcome::BookFails, BOOK_FAILS TOO_MANY},
        FaultCase{"read-content", "cross-origin-redirect", 0, Outcome::BookFails, BOOK_FAILS STATUS(401)},
        FaultCase{"read-content", "endless", 0, Outcome::BookFails, BOOK_FAILS TOO_LARGE(1048576)},
        FaultCase{"read-content", "drip", 0, Outcome::BookFails, BOOK_FAILS TOO_LONG},
        FaultCase{"read-content", "gzip-label", 0, Outcome::BookFails, BOOK_FAILS ENCODED},

        FaultCase{"get-content", "status", 401, Outcome::BookFails, BOOK_FAILS STATUS(401)},
        FaultCase{"get-content", "status", 404, Outcome::BookFails, BOOK_FAILS STATUS(404)},
        FaultCase{"get-content", "status", 500, Outcome::BookFails, BOOK_FAILS STATUS(500)},
        FaultCase{"get-content", "status", 503, Outcome::BookFails, BOOK_FAILS STATUS(503)},
        // The content is taken as bytes whatever its label; the read token in the path is all the other
        // origin needs.
        FaultCase{"get-content", "wrong-content-type", 0, Outcome::AllDownloaded, "book downloaded: false"},
        FaultCase{"get-content", "stall", 0, Outcome::BookFails, BOOK_FAILS STALLED},
        FaultCase{"get-content", "redirect-6", 0, Outcome::BookFails, BOOK_FAILS TOO_MANY},
        // The book's bytes as they are, but labelled packed: refused before any of them is stored.
        FaultCase{"get-content", "gzip-label", 0, Outcome::BookFails, BOOK_FAILS ENCODED},
        FaultCase{"get-content", "cross-origin-redirect", 0, Outcome::AllDownloaded,
                  "book downloaded: false"},
        // Refused on its declared length before a byte is stored: the disk has 256 MiB beyond the margin.
        FaultCase{"get-content", "huge-length", 0, Outcome::BookFails,
                  BOOK_FAILS "FileSystemException: Not enough free space for the book: 8256.0 MiB needed"},

        FaultCase{"cover", "status", 500, Outcome::CoverFails, COVER_FAILS STATUS(500)},
        FaultCase{"cover", "truncated", 0, Outcome::CoverFails, COVER_FAILS "RequestException: "},
        FaultCase{"cover", "stall", 0, Outcome::CoverFails, COVER_FAILS STALLED},
        FaultCase{"cover", "redirect-6", 0, Outcome::CoverFails, COVER_FAILS TOO_MANY},
        FaultCase{"cover", "endless", 0, Outcome::CoverFails, COVER_FAILS TOO_LARGE(8388608)},
        FaultCase{"cover", "huge-length", 0, Outcome::CoverFails, COVER_FAILS TOO_LARGE(8388608)},
        FaultCase{"cover", "drip", 0, Outcome::CoverFails, COVER_FAILS TOO_LONG},
        FaultCase{"cover", "gzip-label", 0, Outcome::CoverFails, COVER_FAILS ENCODED},
        // Stored as it came (a few bytes): the shelf refuses to decode it.
        FaultCase{"cover", "huge-image", 0, Outcome::AllDownloaded, "book downloaded: false"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = std::string(info.param.route) + (*info.param.kind ? "_" : "") + info.param.kind +
                           (info.param.status ? "_" + std::to_string(info.param.status) : std::string());
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The library goes down while a book is on its way: the key pair is stored, the file is not, and the book
// does not count as downloaded until a later run fetches it whole.
TEST_F(SyncTest, AnOutageDuringADownloadLeavesNoHalfStoredBook)
{
    signIn("12345");
    sim->setFault("get-content", "stall");
    test::LogCapture log;
    auto m = manager();
    auto run = m->startInitialDownload();
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("get-content") > 0; }, 20000));
    sim->setOutage(true);
    sim->setFault("get-content", "none"); // the held answer's connection closes; a retry meets the outage
    test::await(std::move(run), 60000);
    EXPECT_TRUE(log.anyContains("DEBUG__Error downloading book EB0001: "));
    EXPECT_TRUE(log.anyContains("DEBUG__Error downloading book EB0002: "));
    EXPECT_TRUE(listed().isEmpty());
    BookService service(*config, store, dirs);
    EXPECT_FALSE(test::await(service.isBookDownloaded("EB0001")));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0001")));
    EXPECT_TRUE(QDir(docs.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());

    sim->setOutage(false);
    test::await(m->startInitialDownload(), 60000);
    EXPECT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    expectListedBooksIntact();
}

// Files that a killed run left behind: temporary files go at the start of the next run, and a book stored
// but never listed, and no longer lent, is pruned like a listed one.
TEST_F(SyncTest, WhatAKilledRunLeftBehindIsCleanedUp)
{
    signIn("12345");
    sim->setLoans("12345", {"EB0001", "EB0002"});
    test::await(manager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    // As if a run had stored EB0002 and been killed before writing the list: take EB0002 out of the list.
    const QList<BorrowItem> firstOnly = test::await(manager()->getDownloadedBooks()).mid(0, 1);
    test::await(prefs.setString("downloaded_books_data", borrowItemsToJsonText(firstOnly)));
    const QStringList leftovers{docs.filePath("EB0003.enc.0123456789ab.part"),
                                docs.filePath("covers/EB0003.jpg.ba9876543210.part")};
    const QString notOurs = docs.filePath("notes.part");
    const QString orphanIndex = store::bookIndexPath(docs.path(), "EB0009"); // its book is gone
    for (const QString& path : leftovers + QStringList{notOurs, orphanIndex}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("partial");
    }

    // Killed between making its lock file and writing its name in it: an empty lock file, a while ago.
    {
        QFile lock(docs.filePath(".store.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    sim->setLoans("12345", {"EB0001"});
    test::await(manager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0001"}));
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(notOurs)) << "only the writer's own temporary files are swept";
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), "EB0002")));
    EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), "EB0002")));
    EXPECT_FALSE(QFile::exists(store::bookIndexPath(docs.path(), "EB0002")));
    EXPECT_FALSE(QFile::exists(orphanIndex));
    EXPECT_FALSE(test::await(store.containsKey("encrypt_key_EB0002")));
    EXPECT_FALSE(test::await(store.containsKey("encrypt_iv_EB0002")));
    expectListedBooksIntact();
}

// Loans measured by a clock: one the library still lists after its end is not fetched, and a stored copy goes
// exactly as a returned book's; a renewal updates the stored record and keeps the book.
class LoanSyncTest : public SyncTest {
protected:
    std::unique_ptr<BookDownloadManager> loanManager()
    {
        clientOptions.serverTime = [this](const QDateTime& time) { libraryTimes << time; };
        auto m = manager();
        m->setLoanClock([this] { return now; }, QTimeZone(7 * 3600));
        return m;
    }
    std::optional<BorrowItem> record(const QString& code)
    {
        for (const BorrowItem& item : test::await(manager()->getDownloadedBooks()))
            if (item.contentCode == code)
                return item;
        return std::nullopt;
    }
    void expectAllGone(const QString& code)
    {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(QFile::exists(store::bookFilePath(docs.path(), code)));
        EXPECT_FALSE(QFile::exists(store::bookIndexPath(docs.path(), code)));
        EXPECT_FALSE(QFile::exists(store::coverFilePath(docs.path(), code)));
        EXPECT_FALSE(test::await(store.read(store::encryptKeyKey(code))).has_value());
        EXPECT_FALSE(test::await(store.read(store::encryptIvKey(code))).has_value());
        EXPECT_FALSE(prefs.getString(readingPositionKey(code)).has_value());
        EXPECT_FALSE(prefs.getString(store::loanRemindedKey(code)).has_value());
    }

    QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QDateTime> libraryTimes;
};

TEST_F(LoanSyncTest, ALoanListedAfterItsEndIsNotFetchedAndAStoredCopyGoes)
{
    signIn("12345");
    test::await(loanManager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    EXPECT_FALSE(libraryTimes.isEmpty()) << "every answer of the library carries its time";
    test::await(prefs.setString(readingPositionKey("EB0001"), ReadingPosition{2, 0.5, 1}.toText()));
    test::await(prefs.setString(store::loanRemindedKey("EB0001"), "2026-03-10"));

    sim->setDue("12345", "EB0001", "yesterday");
    sim->setLoans("12345", {"EB0001", "EB0002", "EB0003"});
    sim->setDue("12345", "EB0003", "-60");
    sim->clearRequests();
    test::LogCapture log;
    test::await(loanManager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0002"}));
    expectAllGone("EB0001");
    expectAllGone("EB0003");
    EXPECT_EQ(requestsTo("read-content"), 0) << "nothing is asked for an ended loan";
    EXPECT_TRUE(log.contains("DEBUG__Loan of EB0003 has ended; the library still lists it, and it is not "
                             "downloaded"));
    expectListedBooksIntact();
}

TEST_F(LoanSyncTest, ARenewedLoanKeepsItsBookWithTheNewDate)
{
    signIn("12345");
    sim->setDue("12345", "EB0001", "minute");
    test::await(loanManager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    const QString firstEnd = record("EB0001")->returningDate;

    sim->setDue("12345", "EB0001", "1209600"); // two weeks more
    now = now.addSecs(120);                    // the first end has passed meanwhile
    test::await(loanManager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    EXPECT_NE(record("EB0001")->returningDate, firstEnd);
    expectListedBooksIntact();

    // What the watch asks of the manager: the renewed record is judged, not the old one.
    QStringList judged;
    const QStringList removed = test::await(loanManager()->removeEndedLoans([&](const BorrowItem& b) {
        judged << b.contentCode + " " + b.returningDate;
        return b.returningDate == firstEnd;
    }));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(judged.size(), 2);
}

TEST_F(LoanSyncTest, RemovingEndedLoansTakesWhatARunTakesFromAReturnedBook)
{
    signIn("12345");
    test::await(loanManager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    test::await(prefs.setString(readingPositionKey("EB0002"), ReadingPosition{1, 0, 1}.toText()));
    const QStringList removed = test::await(
        loanManager()->removeEndedLoans([](const BorrowItem& b) { return b.contentCode == "EB0002"; }));
    EXPECT_EQ(removed, QStringList({"EB0002"}));
    EXPECT_EQ(listed(), QStringList({"EB0001"}));
    expectAllGone("EB0002");
    expectListedBooksIntact();
}

// The application closing while an ended loan is being removed: the manager goes, its removal stops at its next
// step (the book is off the list already), and the next run sweeps what is left.
TEST_F(LoanSyncTest, ARemovalCutShortByItsManagerIsSweptByTheNextRun)
{
    signIn("12345");
    test::await(loanManager()->startInitialDownload());
    ASSERT_EQ(listed(), QStringList({"EB0001", "EB0002"}));
    sim->setDue("12345", "EB0001", "yesterday");
    auto m = loanManager();
    startDetached(m->removeEndedLoans([](const BorrowItem& b) { return b.contentCode == "EB0001"; }));
    m.reset();
    ASSERT_TRUE(test::waitUntil([&] { return listed() == QStringList({"EB0002"}); }));
    test::await(loanManager()->startInitialDownload());
    EXPECT_EQ(listed(), QStringList({"EB0002"}));
    expectAllGone("EB0001");
    expectListedBooksIntact();
}

} // namespace
