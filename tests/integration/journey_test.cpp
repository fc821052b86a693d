// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole application in this process, as a reader meets it: the host's main window with the real services
// (keyring, web engine profile, directories, preferences), the library simulator behind it, web pages driven by
// mouse clicks and the native screens by clicks on their widgets. Every journey ends with an audit: no secret it
// handled may appear in a log line or in a file under the test's home outside the keyring.
#include "app/browser/library_browser.h"
#include "app/reader/pdf_find_bar.h"
#include "app/reader/pdf_outline_panel.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_search.h"
#include "app/reader/pdf_text_selector.h"
#include "app/reader/pdf_viewer_screen.h"
#include "app/reader/read_aloud.h"
#include "app/reader/read_aloud_controls.h"
#include "app/shelf/book_grid_view.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/shell/lorevane_app.h"
#include "app/ui/page_stack.h"
#include "core/loans/loan_watch.h"
#include "core/logging.h"
#include "core/models/reading_position.h"
#include "core/services/book_service.h"
#include "core/store/store_layout.h"
#include "host/deep_link_provider.h"
#include "host/main_window.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"
#include "platform/standard_app_directories.h"

#include "support/dialog_helpers.h"
#include "support/display_capture.h"
#include "support/fake_notification_service.h"
#include "support/library_sim.h"
#include "support/log_capture.h"
#include "support/settable_clock.h"
#include "support/task_helpers.h"
#include "support/test_reader_engine.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPdfDocument>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace lorevane;
using test::LibrarySim;

namespace {

const QString kLoadError = QStringLiteral("Koneksi Bermasalah");
const QString kOfflineNotice = QStringLiteral("Pastikan terhubung ke internet untuk kembali ke mode online");

// Lets queued events run for a while: only ever after a condition was met, so that a frame is painted.
void settle(int ms)
{
    test::waitUntil([] { return false; }, ms);
}

using test::dialogButton;
using test::openDialogs;

bool noticeShows(QWidget* within, const QString& text)
{
    for (QLabel* l : within->findChildren<QLabel*>(QStringLiteral("notice")))
        if (l->isVisible() && l->text() == text)
            return true;
    return false;
}

// One secret as it may leak: its forms in text (raw, Base64 in both alphabets, percent-encoded, hex) and, for
// files, the same as UTF-16 and the raw bytes of a key.
struct Secret {
    QString label;
    QList<QByteArray> forms;
};

QList<QByteArray> textForms(const QByteArray& text)
{
    QList<QByteArray> forms{text, text.toBase64(QByteArray::OmitTrailingEquals),
                            text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                            QUrl::toPercentEncoding(QString::fromUtf8(text))};
    forms << forms.last().toLower();
    return forms;
}

Secret tokenSecret(const QString& label, const QString& token) { return {label, textForms(token.toUtf8())}; }

// A key or IV as the keyring holds it: standard Base64 text of random bytes.
Secret keySecret(const QString& label, const QString& base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    Secret s{label, textForms(base64.toLatin1())};
    s.forms << bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            << bytes.toBase64(QByteArray::OmitTrailingEquals) << bytes.toHex() << bytes.toHex().toUpper()
            << bytes;
    return s;
}

QByteArray utf16(const QByteArray& ascii)
{
    QByteArray out;
    for (char c : ascii)
        out.append(c).append('\0');
    return out;
}

class Journey : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lorevane.*=true"));
        s_sim = std::make_unique<LibrarySim>();
    }
    static void TearDownTestSuite() { s_sim.reset(); }

    void SetUp() override
    {
        // The real keyring and the real directories: only ever those of the harness's temporary home.
        if (!QDir::homePath().startsWith(QDir::tempPath()) || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "runs under scripts/test.sh (temporary HOME, private keyring, Xvfb)";
        sim().resetAll();
        clearStore();
        log = std::make_unique<test::LogCapture>();
        for (const QLoggingCategory* c : {&lcShell(), &lcBrowser(), &lcApi(), &lcStore(), &lcSync(),
                                          &lcDeepLink(), &lcViewer(), &lcHost()})
            ASSERT_TRUE(c->isDebugEnabled()) << c->categoryName();
        quietSpeech();
        screenshotDir = qEnvironmentVariable("LOREVANE_SCREENSHOT_DIR");
        if (!screenshotDir.isEmpty())
            QDir().mkpath(screenshotDir);
        for (const QString& reader : sim().readerCodes())
            secrets << tokenSecret("sign-in token of " + reader, sim().tokenFor(reader));
    }

    void TearDown() override
    {
        closeWindow();
        log.reset();
    }

    static LibrarySim& sim() { return *s_sim; }

    // The speech-dispatcher the client starts to read aloud finds its settings in the harness's home: espeak-ng,
    // its sound to ALSA's null device, and gone two seconds after its last client.
    static void quietSpeech()
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                            QStringLiteral("/speech-dispatcher");
        QFile conf(dir + QStringLiteral("/speechd.conf"));
        if (conf.exists() || !QDir().mkpath(dir) || !conf.open(QIODevice::WriteOnly))
            return;
        conf.write("Timeout 2\nAudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                   "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\nDefaultModule espeak-ng\n");
    }

    // Nothing of an earlier journey: no token, no book keys, no list, no book files.
    void clearStore()
    {
        test::await(keyring.remove(store::authTokenKey()));
        for (int i = 1; i <= 8; ++i) {
            const QString code = QStringLiteral("EB%1").arg(i, 4, 10, QLatin1Char('0'));
            test::await(keyring.remove(store::encryptKeyKey(code)));
            test::await(keyring.remove(store::encryptIvKey(code)));
        }
        SettingsPreferences prefs;
        for (int i = 1; i <= 8; ++i)
            test::await(
                prefs.remove(store::loanRemindedKey(QStringLiteral("EB%1").arg(i, 4, 10, QLatin1Char('0')))));
        test::await(prefs.remove(store::downloadedBooksKey()));
        test::await(prefs.remove(store::booksOwnerKey()));
        test::await(prefs.remove(store::wipePendingKey()));
        test::await(prefs.remove(store::trustedTimeKey()));
        QDir docs(dirs.documentsDirectory());
        for (const QString& f : docs.entryList({"*.enc", "*.idx", "*.pdf"}, QDir::Files))
            docs.remove(f);
        QDir(store::coversDirectoryPath(docs.path())).removeRecursively();
    }

    void openWindow(Config config)
    {
        window = new MainWindow(std::nullopt, std::move(config), std::nullopt, test::readerEngine(), &clock);
        window->move(0, 0);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        app = qobject_cast<LorevaneApp*>(window->centralWidget());
        ASSERT_NE(app, nullptr);
    }
    void openWindow() { openWindow(sim().config()); }

    void closeWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        if (window) {
            // The application and its web views go before the profile they use.
            delete window->takeCentralWidget();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete window.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    PageStack* stack() const { return app->pageStack(); }
    LibraryBrowser* browser() const
    {
        auto* home = qobject_cast<HomePage*>(stack()->widget(0));
        return home ? home->browser() : nullptr;
    }
    QWebEngineView* view() const { return browser() ? browser()->webView() : nullptr; }

    // The browser shows a page whose address satisfies `matches`, fully loaded.
    bool showing(const std::function<bool(const QUrl&)>& matches, int timeoutMs = 20000)
    {
        return test::waitUntil(
            [&] {
                return view() && browser()->progress() == 1.0 && !view()->page()->isLoading() &&
                       matches(QUrl(browser()->currentUrl()));
            },
            timeoutMs);
    }
    // From the web application's home page, the library's own sign-in as the sample reader `code`.
    // With serviceWorker, the library's service worker answers the sign-in's navigations (the page is controlled
    // by it before the button is pressed).
    void signInOnThePage(const QString& code, bool serviceWorker = false)
    {
        ASSERT_TRUE(showingPath("/webapp/public/"));
        click("header a[href='/webapp/public/login']");
        ASSERT_TRUE(showingPath("/webapp/public/login"));
        if (serviceWorker) {
            ASSERT_TRUE(test::waitUntil(
                [&] { return js("document.body.dataset.swControlled").toString() == "1"; }, 20000))
                << "the service worker never took the page";
        }
        click(QStringLiteral("input[value='%1'] ~ button").arg(code));
    }

    // After a sign-out: a new view on the web application's start page, without a token in its address.
    bool backOnTheStartPage()
    {
        return showing([](const QUrl& u) {
            return u.path() == "/webapp/public/" && !QUrlQuery(u).hasQueryItem("token") &&
                   QUrlQuery(u).hasQueryItem("platform");
        });
    }
    bool showingPath(const QString& path, int timeoutMs = 20000)
    {
        return showing([&](const QUrl& u) { return u.path() == path; }, timeoutMs);
    }

    // Runs a script in the shown page and gives its result.
    QVariant js(const QString& script)
    {
        std::optional<QVariant> result;
        view()->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
        if (!test::waitUntil([&] { return result.has_value(); }, 10000))
            ADD_FAILURE() << "no answer from the page to " << script.toStdString();
        return result.value_or(QVariant());
    }

    // A real mouse click on the centre of the page's first element matching `selector`.
    void click(const QString& selector)
    {
        const QString find = QStringLiteral("document.querySelector(%1)").arg(quoted(selector));
        ASSERT_TRUE(test::waitUntil([&] { return js(find + QStringLiteral(" !== null")).toBool(); }))
            << "no element " << selector.toStdString() << " on " << browser()->currentUrl().toStdString();
        const QVariantList at =
            js(QStringLiteral("(function(){const e=%1; e.scrollIntoView({block:'center'});"
                              "const r=e.getBoundingClientRect();"
                              "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                   .arg(find))
                .toList();
        ASSERT_EQ(at.size(), 2);
        const qreal zoom = view()->zoomFactor();
        const QPoint point(int(at[0].toDouble() * zoom), int(at[1].toDouble() * zoom));
        QWidget* input = view()->focusProxy();
        ASSERT_NE(input, nullptr);
        QTest::mouseClick(input, Qt::LeftButton, {}, point);
    }
    static QString quoted(const QString& s)
    {
        return QStringLiteral("'%1'").arg(QString(s).replace('\'', "\\'"));
    }

    // The codes of the recorded downloaded books, in order.
    QStringList downloadedCodes()
    {
        QStringList codes;
        for (const BorrowItem& b : test::await(app->context().newBookSync()->getDownloadedBooks()))
            codes << b.contentCode;
        return codes;
    }
    bool synced(const QStringList& codes, int timeoutMs = 20000)
    {
        return test::waitUntil([&] { return downloadedCodes() == codes; }, timeoutMs);
    }

    // Every recorded book is stored as the library served it, and its key pair joins the audited secrets.
    void expectBooksStored(const QStringList& codes)
    {
        const QString docs = dirs.documentsDirectory();
        BookService service(sim().config(), keyring, dirs);
        for (const QString& code : codes) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_TRUE(QFile::exists(store::bookFilePath(docs, code)));
            EXPECT_TRUE(QFile::exists(store::coverFilePath(docs, code)));
            const auto key = test::await(keyring.read(store::encryptKeyKey(code)));
            const auto iv = test::await(keyring.read(store::encryptIvKey(code)));
            ASSERT_TRUE(key && iv);
            secrets << keySecret("key of " + code, *key) << keySecret("IV of " + code, *iv);
            EXPECT_EQ(test::await(service.decryptPdf(code)), sim().bookBytes(code));
        }
    }

    void expectNothingStored(const QStringList& codes)
    {
        EXPECT_FALSE(test::await(keyring.read(store::authTokenKey())).has_value());
        const QString docs = dirs.documentsDirectory();
        for (const QString& code : codes) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_FALSE(test::await(keyring.read(store::encryptKeyKey(code))).has_value());
            EXPECT_FALSE(test::await(keyring.read(store::encryptIvKey(code))).has_value());
            EXPECT_FALSE(QFile::exists(store::bookFilePath(docs, code)));
            EXPECT_FALSE(QFile::exists(store::coverFilePath(docs, code)));
        }
        EXPECT_FALSE(SettingsPreferences().getString(store::downloadedBooksKey()).has_value());
    }

    // Saves the window as the display shows it (dialogs over it included), when screenshots were asked for.
    void screenshot(const QString& name)
    {
        if (screenshotDir.isEmpty())
            return;
        settle(400);
        const QImage shot = test::displayed(window);
        EXPECT_TRUE(shot.save(QDir(screenshotDir).filePath(name + QStringLiteral(".png")), "PNG", 0))
            << name.toStdString();
    }

    // The load-error dialog, after the library went down and the page was loaded again.
    QDialog* loadErrorAfterOutage()
    {
        sim().setOutage(true);
        view()->reload();
        if (!test::waitUntil([] { return openDialogs(kLoadError).size() == 1; }, 20000))
            return nullptr;
        return openDialogs(kLoadError).first();
    }

    ShelfPage* topShelf() const { return qobject_cast<ShelfPage*>(stack()->top()); }

    // No secret handled so far in any log line, or in any file under the home directory but the keyring's.
    void audit()
    {
        for (const QString& t : sim().readTokens())
            secrets << tokenSecret(QStringLiteral("read token"), t);
        const auto found = [](const Secret& s, auto&& contains) {
            return std::any_of(s.forms.begin(), s.forms.end(),
                               [&](const QByteArray& form) { return form.size() >= 8 && contains(form); });
        };

        const QStringList lines = log->lines();
        for (const QString& line : lines) {
            const QByteArray bytes = line.toUtf8();
            for (const Secret& s : secrets)
                if (found(s, [&](const QByteArray& form) { return bytes.contains(form); }))
                    ADD_FAILURE() << s.label.toStdString() << " in the log line: " << line.toStdString();
        }

        const QString keyrings = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") +
                                 QStringLiteral("/keyrings");
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        int scanned = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(keyrings + '/') || it.fileInfo().isSymLink() || !it.fileInfo().isReadable())
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = f.readAll();
            ++scanned;
            for (const Secret& s : secrets)
                if (found(s, [&](const QByteArray& form) {
                        return content.contains(form) || content.contains(utf16(form));
                    }))
                    ADD_FAILURE() << s.label.toStdString() << " in the file " << path.toStdString();
        }
        EXPECT_GT(scanned, 0);
    }

    static inline std::unique_ptr<LibrarySim> s_sim;
    // The time of day the client measures loans by: the real time at the start, moved only by the test.
    test::SettableClock clock;
    KeychainSecureStore keyring;
    StandardAppDirectories dirs;
    std::unique_ptr<test::LogCapture> log;
    QString screenshotDir;
    QList<Secret> secrets;
    QPointer<MainWindow> window;
    LorevaneApp* app = nullptr;
};

TEST_F(Journey, OnlineSignInBorrowBookshelfAndSignOut)
{
    openWindow();
    const QString base = sim().config().webAppBaseUrl();
    ASSERT_TRUE(showingPath("/webapp/public/"));
    EXPECT_EQ(QUrlQuery(QUrl(browser()->currentUrl())).queryItemValue("platform"), QStringLiteral("desktop"));

    // Sign in as a sample reader on the library's own page.
    click("header a[href='/webapp/public/login']");
    ASSERT_TRUE(showingPath("/webapp/public/login"));
    screenshot("01-sign-in");
    click("input[value='12345'] ~ button");
    ASSERT_TRUE(showing([](const QUrl& u) { return QUrlQuery(u).hasQueryItem("token"); }));
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::await(keyring.read(store::authTokenKey())) == sim().tokenFor("12345"); }));
    ASSERT_TRUE(synced({"EB0001", "EB0002"}));
    expectBooksStored({"EB0001", "EB0002"});
    EXPECT_TRUE(js("document.body.innerText").toString().contains("Budi Santoso"));
    screenshot("02-web-home");

    // Borrow in the catalogue: the page only pushes a history entry with is_borrow=1.
    click("header a[href='/webapp/public/catalog']");
    ASSERT_TRUE(showingPath("/webapp/public/catalog"));
    const int requestsBefore = int(sim().requests().size());
    click("button[data-code='EB0003']");
    ASSERT_TRUE(test::waitUntil([&] {
        return QUrlQuery(QUrl(browser()->currentUrl())).queryItemValue("is_borrow") == QStringLiteral("1");
    }));
    ASSERT_TRUE(synced({"EB0001", "EB0002", "EB0003"}));
    expectBooksStored({"EB0003"});
    int pageLoads = 0;
    const auto requests = sim().requests();
    for (qsizetype i = requestsBefore; i < requests.size(); ++i)
        pageLoads += requests[i].value("route").toString() == QStringLiteral("page");
    EXPECT_EQ(pageLoads, 0) << "the loan is no page load";

    // The web application's bookshelf is loaded again with the downloaded books.
    click("header a[href='/webapp/public/bookshelf']");
    ASSERT_TRUE(
        showing([](const QUrl& u) { return u.path() == "/webapp/public/bookshelf" && u.hasQuery(); }));
    EXPECT_TRUE(
        browser()->currentUrl().endsWith(QStringLiteral("?downloaded_books=EB0001%2CEB0002%2CEB0003")))
        << browser()->currentUrl().toStdString();
    EXPECT_EQ(js("Array.from(document.querySelectorAll('#downloaded li')).map(e => e.dataset.code).join()"),
              QStringLiteral("EB0001,EB0002,EB0003"));
    screenshot("03-web-bookshelf");

    // A book in the web reader.
    click("a[href='/webapp/public/reader/EB0002/0']");
    ASSERT_TRUE(showingPath("/webapp/public/reader/EB0002/0"));
    screenshot("04-reader-page");

    // Back on the web application's home, a back request asks before leaving.
    click("header a[href='/webapp/public/']");
    ASSERT_TRUE(showing([](const QUrl& u) { return u.path() == "/webapp/public/" && !u.hasQuery(); }));
    QTest::mouseClick(view()->focusProxy(), Qt::BackButton, {}, QPoint(400, 400));
    ASSERT_TRUE(test::waitUntil([] { return openDialogs("Keluar").size() == 1; }));
    screenshot("05-exit-confirmation");
    QTest::mouseClick(dialogButton(openDialogs("Keluar").first(), "Tidak"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([] { return openDialogs("Keluar").isEmpty(); }));

    // Sign out on the library's page: the token and every book go.
    click("header a[href='/webapp/public/logout']");
    ASSERT_TRUE(showingPath("/webapp/public/logout"));
    ASSERT_TRUE(
        test::waitUntil([&] { return !test::await(keyring.read(store::authTokenKey())).has_value(); }));
    ASSERT_TRUE(
        test::waitUntil([&] { return !SettingsPreferences().getString(store::downloadedBooksKey()); }));
    expectNothingStored({"EB0001", "EB0002", "EB0003"});
    ASSERT_TRUE(backOnTheStartPage());

    // Signed out and the library gone: the offline bookshelf has nothing to show.
    QDialog* dialog = loadErrorAfterOutage();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialogButton(dialog, "Buka Mode Offline"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topShelf() && topShelf()->body() == ShelfPage::Body::Empty; }));
    EXPECT_EQ(topShelf()->findChild<QLabel*>("emptyText")->text(), QStringLiteral("Belum ada buku dipinjam"));
    screenshot("08-offline-bookshelf-empty");

    audit();
}

// A school's shared computer: reader A signs in, uses the library and signs out; the next reader at the same
// window finds nothing of A, neither by stepping back through the history nor in the web profile's folder.
// The same, for a library whose service worker answers its own navigations, as single-page applications do.
class JourneyWithWorker : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(JourneyWithWorker, AfterASignOutTheNextReaderFindsNothingOfTheLast)
{
    const bool worker = GetParam();
    sim().setServiceWorkerNavigations(worker);
    openWindow();
    ASSERT_NO_FATAL_FAILURE(signInOnThePage("12345", worker));
    ASSERT_TRUE(synced({"EB0001", "EB0002"}));
    if (worker) {
        EXPECT_EQ(js("document.body.dataset.swControlled").toString(), QStringLiteral("1"))
            << "the signed-in page came through the worker";
    }
    expectBooksStored({"EB0001", "EB0002"});
    ASSERT_TRUE(test::waitUntil([&] { return js("document.body.dataset.stored === '1'").toBool(); }));
    // What the reader's pages left in the web profile's folder.
    const QString profile = view()->page()->profile()->persistentStoragePath();
    const auto leftovers = [&] {
        QStringList found;
        QDirIterator it(profile, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            for (const QByteArray& mark : {QByteArray("lv-reader-12345"), QByteArray("lv_session")})
                if (bytes.contains(mark) || bytes.contains(utf16(mark)))
                    found << mark + " in " + f.fileName().toUtf8();
        }
        return found;
    };
    // The engine writes them out a little later: the scan must see them before it may say they are gone.
    ASSERT_TRUE(test::waitUntil([&] { return !leftovers().isEmpty(); }, 20000))
        << "nothing of the reader on disk";
    click("header a[href='/webapp/public/catalog']");
    ASSERT_TRUE(showingPath("/webapp/public/catalog"));

    click("header a[href='/webapp/public/logout']");
    ASSERT_TRUE(
        test::waitUntil([&] { return !test::await(keyring.read(store::authTokenKey())).has_value(); }));
    // The view comes back on the start page, signed out, with a history of its own.
    ASSERT_TRUE(backOnTheStartPage());
    if (!worker)
        screenshot("18-after-sign-out");
    expectNothingStored({"EB0001", "EB0002"});
    EXPECT_FALSE(view()->history()->canGoBack());
    EXPECT_FALSE(js("document.body.innerText").toString().contains("Budi Santoso"));
    EXPECT_EQ(js("[document.cookie, String(localStorage.getItem('lv_reader')), "
                 "String(sessionStorage.getItem('lv_reader'))].join('|')")
                  .toString(),
              QStringLiteral("|null|null"));
    const qsizetype seen = sim().requests().size();

    // The next reader presses Back, with the mouse and the keyboard.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(view()->focusProxy(), Qt::BackButton, {}, QPoint(400, 400));
        QTest::keyClick(view()->focusProxy(), Qt::Key_Left, Qt::AltModifier);
        settle(300);
        for (QDialog* d : openDialogs("Keluar"))
            QTest::mouseClick(dialogButton(d, "Tidak"), Qt::LeftButton);
    }
    settle(1500);
    EXPECT_FALSE(test::await(keyring.read(store::authTokenKey())).has_value());
    const auto requests = sim().requests();
    for (qsizetype i = seen; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].value("authorization").isNull())
            << "a request with a sign-in after the sign-out: "
            << requests[i].value("path").toString().toStdString();
        EXPECT_FALSE(requests[i].value("path").toString().contains("token="))
            << requests[i].value("path").toString().toStdString();
    }
    EXPECT_TRUE(downloadedCodes().isEmpty());

    // Nothing of the reader in the web profile's folder, while the client runs and after it closed.
    EXPECT_EQ(leftovers(), QStringList());
    closeWindow();
    settle(1000);
    EXPECT_EQ(leftovers(), QStringList()) << "after the client closed";

    audit();
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyWithWorker, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ServiceWorker" : "PlainPages");
                         });

// Books belong to the reader who borrowed them: a sign-in that expired keeps them readable offline, across a
// restart; another reader signing in wipes them before their own are stored.
TEST_F(Journey, AnExpiredSignInKeepsTheBooksUntilAnotherReaderSignsIn)
{
    openWindow();
    ASSERT_NO_FATAL_FAILURE(signInOnThePage("S-0002"));
    ASSERT_TRUE(synced({"EB0003", "EB0004", "EB0005"}));
    expectBooksStored({"EB0003", "EB0004", "EB0005"});
    EXPECT_EQ(SettingsPreferences().getString(store::booksOwnerKey()), QStringLiteral("S-0002"));
    closeWindow();

    // The library no longer accepts the sign-in: the next start's run meets a 401 and the token goes.
    sim().setFault("borrow-list", "status", 401);
    openWindow();
    ASSERT_TRUE(
        test::waitUntil([&] { return !test::await(keyring.read(store::authTokenKey())).has_value(); }));
    closeWindow();
    sim().setFault("borrow-list", "none");

    // Started again without a sign-in, offline at home: the books are still there to read.
    const Config online = sim().config();
    openWindow(Config(online.libraryOrigin(), online.altReaderBaseUrl(), QStringLiteral("probe.invalid")));
    settle(1500);
    EXPECT_EQ(downloadedCodes(), QStringList({"EB0003", "EB0004", "EB0005"}));
    expectBooksStored({"EB0003", "EB0004", "EB0005"});
    auto* home = app->homePage();
    ASSERT_TRUE(test::waitUntil(
        [&] { return home->bookshelf() && home->bookshelf()->body() == ShelfPage::Body::Grid; }));
    closeWindow();

    // Another reader signs in at the same computer: asked first, naming the new reader, the first one's books
    // go before the new ones come.
    openWindow();
    ASSERT_NO_FATAL_FAILURE(signInOnThePage("12345"));
    ASSERT_TRUE(test::waitUntil([] { return openDialogs("Pembaca lain").size() == 1; }));
    QDialog* question = openDialogs("Pembaca lain").first();
    bool named = false;
    for (QLabel* label : question->findChildren<QLabel*>())
        named |= label->text().contains(QStringLiteral("(12345)"));
    EXPECT_TRUE(named) << "the question names the incoming reader";
    EXPECT_TRUE(QFile::exists(store::bookFilePath(dirs.documentsDirectory(), "EB0003")))
        << "nothing wiped yet";
    QTest::mouseClick(dialogButton(question, "Ya"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::await(keyring.read(store::authTokenKey())) == sim().tokenFor("12345"); }));
    ASSERT_TRUE(synced({"EB0001", "EB0002"}));
    expectBooksStored({"EB0001", "EB0002"});
    const QString docs = dirs.documentsDirectory();
    for (const char* code : {"EB0003", "EB0004", "EB0005"}) {
        EXPECT_FALSE(QFile::exists(store::bookFilePath(docs, code))) << code;
        EXPECT_FALSE(test::await(keyring.read(store::encryptKeyKey(code))).has_value()) << code;
    }
    EXPECT_EQ(SettingsPreferences().getString(store::booksOwnerKey()), QStringLiteral("12345"));

    audit();
}

TEST_F(Journey, OfflineReadingAfterTheLibraryGoesDown)
{
    // Signed in with the reader's token on disk from an earlier run: start-up synchronises.
    test::await(keyring.write(store::authTokenKey(), sim().tokenFor("S-0002")));
    openWindow();
    ASSERT_TRUE(synced({"EB0003", "EB0004", "EB0005"}));
    expectBooksStored({"EB0003", "EB0004", "EB0005"});
    ASSERT_TRUE(showingPath("/webapp/public/"));

    QDialog* dialog = loadErrorAfterOutage();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogText")->text(),
              QStringLiteral(
                  "Gagal memuat halaman. Apakah anda ingin mencoba kembali atau Anda dapat pindah ke mode "
                  "baca offline?"));
    screenshot("06-load-error");
    QTest::mouseClick(dialogButton(dialog, "Buka Mode Offline"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topShelf() && topShelf()->body() == ShelfPage::Body::Grid; }));
    EXPECT_EQ(stack()->depth(), 2) << "over the browser";
    BookGridView* grid = topShelf()->grid();
    ASSERT_EQ(grid->books().size(), 3);
    EXPECT_EQ(grid->books()[1].contentCode, QStringLiteral("EB0004"));
    ASSERT_TRUE(test::waitUntil([&] { return grid->coverState(1) == BookGridView::CoverState::Image; }));
    screenshot("07-offline-bookshelf");

    // The loans' due dates are under the authors.
    EXPECT_FALSE(grid->books()[1].returningDateFormatted.isEmpty());
    EXPECT_TRUE(grid->accessibleTextOf(1).endsWith(QStringLiteral("Batas kembali: ") +
                                                   grid->books()[1].returningDateFormatted));

    // Open the second book from the keyboard: the focus starts on the first book, Right moves it, Enter opens.
    grid->window()->activateWindow();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return grid->hasFocus(); }));
    QTest::keyClick(grid, Qt::Key_Right);
    ASSERT_EQ(grid->currentIndex(), 1);
    screenshot("11-shelf-keyboard-focus");
    QTest::keyClick(grid, Qt::Key_Return);
    PdfViewerScreen* viewer = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        viewer = qobject_cast<PdfViewerScreen*>(stack()->top());
        return viewer && viewer->body() == PdfViewerScreen::Body::Viewer &&
               viewer->reader()->isPageRendered(0);
    }));
    PdfReaderView* reader = viewer->reader();
    reader->setSmoothScrolling(false);
    ASSERT_GT(reader->document()->pageCount(), 1);

    // The reference: the page's lines of text in the PDF exactly as the library served it.
    QBuffer served;
    served.setData(sim().bookBytes("EB0004"));
    served.open(QIODevice::ReadOnly);
    QPdfDocument reference;
    reference.load(&served);
    ASSERT_EQ(reference.status(), QPdfDocument::Status::Ready);
    // The longest line of the first page.
    QRectF line;
    QString expected;
    for (const QRectF& l : PdfTextSelector::joinIntoLines(reference.getAllText(0).bounds())) {
        const QString text = reference
                                 .getSelection(0, QPointF(l.left() + 0.5, l.center().y()),
                                               QPointF(l.right() - 0.5, l.center().y()))
                                 .text()
                                 .trimmed();
        if (text.size() > expected.size()) {
            line = l;
            expected = text;
        }
    }
    ASSERT_GT(expected.size(), 20);
    ASSERT_TRUE(reference.getAllText(0).text().contains(expected));

    // A mouse drag along that line, from just before it to just after it, then Ctrl+C.
    const QPoint from = reader->viewportPointOf({0, QPointF(line.left() - 2, line.center().y())}).toPoint();
    const QPoint to = reader->viewportPointOf({0, QPointF(line.right() + 2, line.center().y())}).toPoint();
    QWidget* surface = reader->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    EXPECT_EQ(reader->selectedText().trimmed(), expected);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(reader, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, 5000));
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), expected);
    screenshot("09-pdf-viewer-selection");

    // Where am I, and night reading: the title bar counts the pages and switches the pages to white on black.
    EXPECT_EQ(viewer->pageIndicator()->text(),
              QStringLiteral("Halaman 1 dari %1").arg(reader->document()->pageCount()));
    viewer->nightModeButton()->click();
    ASSERT_TRUE(reader->isNightMode());
    screenshot("12-pdf-viewer-night");
    viewer->nightModeButton()->click();

    // Find: a word of that line, typed into the bar Ctrl+F opens, is found and shown on the page.
    const QString word = [&] {
        for (const QString& w : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (w.size() >= 4 && w.front().isLetter() && w.back().isLetter())
                return w;
        return expected.left(4);
    }();
    QTest::keySequence(reader, QKeySequence::Find);
    ASSERT_TRUE(viewer->searchBar()->isVisible());
    QTest::keyClicks(viewer->searchField(), word);
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return viewer->search()->isFinished(); }));
    ASSERT_GE(viewer->search()->currentIndex(), 0) << qPrintable(word);
    EXPECT_EQ(viewer->searchResultsLabel()->text(),
              QStringLiteral("%1 hasil").arg(viewer->search()->matches().size()));
    EXPECT_EQ(viewer->search()->matches().value(viewer->search()->currentIndex()).page, 0);
    screenshot("14-pdf-viewer-find");
    QTest::keyClick(viewer->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->searchBar()->isVisible());
    // Read aloud, where this machine has a speech engine: Ctrl+Shift+S reads from the page looked at, the sentence
    // being read highlighted; the stop button ends it. The engine takes seconds to answer the first time.
    ReadAloud* readAloud = viewer->readAloud();
    test::waitUntil([&] { return readAloud->availability() != SpeechEngine::Availability::Unknown; }, 90000);
    if (readAloud->isAvailable()) {
        reader->clearSelection();
        QTest::keyClick(reader, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(test::waitUntil([&] { return reader->readAloudPage() == reader->centrePage(); }, 10000));
        EXPECT_EQ(readAloud->state(), ReadAloud::State::Reading);
        screenshot("19-pdf-viewer-read-aloud");
        viewer->readAloudControls()->stopButton()->click();
        EXPECT_EQ(readAloud->state(), ReadAloud::State::Stopped);
        EXPECT_EQ(reader->readAloudPage(), -1);
    } else {
        qInfo().noquote() << "read aloud is not available here:"
                          << viewer->readAloudControls()->playButton()->toolTip();
    }
    // The book's outline beside the pages: the title bar's button opens it, the entry being read is marked, and
    // a click on an entry goes to its page.
    ASSERT_TRUE(test::waitUntil([&] { return viewer->outlineButton()->isVisible(); }));
    viewer->outlineButton()->click();
    PdfOutlinePanel* outline = viewer->outlinePanel();
    ASSERT_TRUE(outline->isVisible());
    PdfOutlineModel* entries = outline->model();
    ASSERT_EQ(entries->rowCount(), 3);
    const QModelIndex contents = entries->index(1, 0);
    ASSERT_EQ(entries->rowCount(contents), reader->document()->pageCount());
    const QModelIndex second = entries->index(1, 0, contents);
    outline->tree()->expand(contents);
    ASSERT_TRUE(test::waitUntil([&] { return outline->tree()->visualRect(second).width() > 50; }));
    QTest::mouseClick(outline->tree()->viewport(), Qt::LeftButton, {},
                      outline->tree()->visualRect(second).center());
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_EQ(entries->currentEntry(), entries->entryAt(second));
    ASSERT_TRUE(test::waitUntil([&] { return reader->isPageRendered(1); }));
    screenshot("13-pdf-viewer-outline");
    viewer->outlineButton()->click();
    EXPECT_FALSE(outline->isVisible());

    // Back to the bookshelf; with the library up again the Wi-Fi button brings the online home page back.
    QTest::mouseClick(viewer->findChild<QToolButton*>("backButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topShelf() && topShelf()->body() == ShelfPage::Body::Grid; }));
    sim().setOutage(false);
    QTest::mouseClick(topShelf()->returnOnlineButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        auto* home = qobject_cast<HomePage*>(stack()->top());
        return home && home != stack()->widget(0) && home->browser() && home->browser()->webView();
    }));
    auto* home = qobject_cast<HomePage*>(stack()->top());
    EXPECT_EQ(stack()->depth(), 2) << "the bookshelf's page is replaced, the first browser stays below";
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return QUrl(home->browser()->currentUrl()).path() == "/webapp/public/" &&
                   home->browser()->progress() == 1.0;
        },
        20000));
    EXPECT_TRUE(openDialogs(kLoadError).isEmpty());

    audit();
}

TEST_F(Journey, ADeepLinkSignsInAnotherReader)
{
    openWindow();
    ASSERT_NO_FATAL_FAILURE(signInOnThePage("12345"));
    ASSERT_TRUE(synced({"EB0001", "EB0002"}));
    expectBooksStored({"EB0001", "EB0002"});

    // A link from another reader's session: that reader is signed in and their books replace the first's.
    window->deepLinks().deliver(QStringLiteral("lorevane://baca?content=EB0003&token=") +
                                sim().tokenFor("S-0002"));
    // Switching readers deletes the books on this computer: the reader is asked first.
    ASSERT_TRUE(test::waitUntil([] { return openDialogs("Pembaca lain").size() == 1; }));
    screenshot("17-switch-reader");
    QTest::mouseClick(dialogButton(openDialogs("Pembaca lain").first(), "Ya"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::await(keyring.read(store::authTokenKey())) == sim().tokenFor("S-0002"); }));
    ASSERT_TRUE(synced({"EB0003", "EB0004", "EB0005"}));
    expectBooksStored({"EB0003", "EB0004", "EB0005"});
    EXPECT_FALSE(QFile::exists(store::bookFilePath(dirs.documentsDirectory(), "EB0001")));
    ASSERT_TRUE(showingPath("/web/public/reader/EB0003/0"));
    EXPECT_EQ(QUrl(browser()->currentUrl()).host(), QStringLiteral("localhost")) << "the second reader host";

    audit();
}

// Downloads you can see: while a run fetches the books, the online screen's corner says how far it is, and a
// book that fails is named in a notice while the run goes on with the next.
TEST_F(Journey, ARunShowsHowFarItIsAndNamesABookThatFailed)
{
    openWindow();
    ASSERT_TRUE(showingPath("/webapp/public/"));
    sim().setFault("get-content", "stall", 0, 1); // the first book's body does not come
    click("header a[href='/webapp/public/login']");
    ASSERT_TRUE(showingPath("/webapp/public/login"));
    click("input[value='12345'] ~ button");
    const auto indicator = [&]() -> QLabel* {
        for (QLabel* label : stack()->top()->findChildren<QLabel*>(QStringLiteral("downloadIndicator")))
            if (label->isVisible())
                return label;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return indicator() != nullptr; }));
    EXPECT_EQ(indicator()->text(), QStringLiteral("Mengunduh 1 dari 2 buku"));
    screenshot("15-download-indicator");

    // The stalled answer ends cut short: that book fails, by name, and the other one is stored. The run says it
    // fetches a book before asking for it: the fault stays until the library has the request.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto requests = sim().requests();
        return std::any_of(requests.cbegin(), requests.cend(), [](const QJsonObject& r) {
            return r.value("route").toString() == QStringLiteral("get-content");
        });
    }));
    sim().setFault("get-content", "none");
    const QString failed = QStringLiteral("Gagal mengunduh: Petualangan Si Kancil di Hutan Larangan");
    ASSERT_TRUE(test::waitUntil([&] { return noticeShows(stack()->top(), failed); }));
    screenshot("16-download-failed");
    ASSERT_TRUE(test::waitUntil([&] { return indicator() == nullptr; }))
        << "the indicator goes when the run ends";
    expectBooksStored({"EB0002"});
    EXPECT_FALSE(QFile::exists(store::bookFilePath(dirs.documentsDirectory(), "EB0001")));

    audit();
}

TEST_F(Journey, OfflineAtStartShowsTheEmptyShelfAndTheNotice)
{
    // A probe host that never resolves: the home page shows the bookshelf in place of the browser.
    const Config online = sim().config();
    openWindow(Config(online.libraryOrigin(), online.altReaderBaseUrl(), QStringLiteral("probe.invalid")));
    auto* home = app->homePage();
    ASSERT_TRUE(test::waitUntil(
        [&] { return home->bookshelf() && home->bookshelf()->body() == ShelfPage::Body::Empty; }));
    EXPECT_EQ(home->browser(), nullptr);
    QTest::mouseClick(home->bookshelf()->returnOnlineButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return noticeShows(home->bookshelf(), kOfflineNotice); }));
    screenshot("10-offline-notice");
    EXPECT_EQ(stack()->depth(), 1);
    EXPECT_EQ(app->homePage(), home);

    audit();
}

TEST_F(Journey, TheWebEngineKeepsNoHttpCacheOnDisk)
{
    // What an earlier version may have left: answers with tokens in its disk cache, in the profile in use (named
    // by the record a sign-out writes, else the first profile's name) and in one a renewal cut short left behind.
    QFile record(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                 QStringLiteral("/web_profile"));
    const QString name = record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()).trimmed()
                                                          : QStringLiteral("lorevane");
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/QtWebEngine/");
    const QString cache = root + name;
    const QStringList old = {cache + QStringLiteral("/Cache/Cache_Data/0123456789abcdef_0"),
                             root + QStringLiteral("lorevane-0badf00d/Cache/Cache_Data/0123456789abcdef_0")};
    for (const QString& path : old) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile planted(path);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("1/0/http://127.0.0.1/webapp/public/?token=" + sim().tokenFor("S-0003").toUtf8());
    }

    openWindow();
    ASSERT_TRUE(showingPath("/webapp/public/"));
    EXPECT_EQ(view()->page()->profile()->cachePath(), cache);
    EXPECT_EQ(view()->page()->profile()->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    for (const QString& path : old)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();

    audit();
}

// The tour's control page in a real web engine: the link's secret becomes a cookie that the page's own buttons
// carry, while another site's page gets nothing done with it.
TEST_F(Journey, TheSimulatorControlPageObeysItsTourLinkAndNoOtherSite)
{
    QWebEngineProfile profile; // off the record: no cookie outlives the test
    QWebEnginePage page(&profile);
    auto load = [&](const QString& url) {
        std::optional<bool> ok;
        const auto c = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool done) { ok = done; });
        page.load(QUrl(url));
        const bool finished = test::waitUntil([&] { return ok.has_value(); }, 20000);
        QObject::disconnect(c);
        return finished && *ok;
    };
    auto run = [&](const QString& script) {
        std::optional<QVariant> result;
        page.runJavaScript(script, [&](const QVariant& v) { result = v; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000)) << script.toStdString();
        return result.value_or(QVariant());
    };
    auto outage = [&] { return sim().control(QStringLiteral("faults")).object()["outage"].toBool(); };

    ASSERT_TRUE(load(sim().baseUrl() + "/__sim/?secret=" + sim().controlSecret()));
    EXPECT_EQ(page.url().toString(), sim().baseUrl() + "/__sim/") << "the secret leaves the address bar";
    EXPECT_TRUE(run("document.body.innerText").toString().contains("Mulai gangguan"));

    // The second origin stands in for any other site the browser visits, the cookie already in its jar.
    ASSERT_TRUE(load(QStringLiteral("http://localhost:%1/webapp/public/").arg(sim().port())));
    run(QStringLiteral("window.tried = false; fetch('%1/__sim/outage?on=1', {mode: 'no-cors', credentials: "
                       "'include'}).finally(() => { window.tried = true; }); true")
            .arg(sim().baseUrl()));
    ASSERT_TRUE(test::waitUntil([&] { return run("window.tried").toBool(); }, 10000));
    EXPECT_FALSE(outage()) << "another site's request carried no secret";

    ASSERT_TRUE(load(sim().baseUrl() + "/__sim/"));
    run("document.getElementById('outage').click(); true");
    EXPECT_TRUE(test::waitUntil(outage, 10000)) << "the page's own button works with the cookie alone";
    sim().setOutage(false);
}

// Loans end when they end. A loan that ends within two days says so on the shelf and in one desktop
// notification; when its end comes while the book is open, the viewer closes with a notice and the book leaves
// the computer as a returned book does.
TEST_F(Journey, ALoanEndingSoonIsRemindedOfAndClosesWhenItEnds)
{
    test::FakeNotificationService notifications;
    ASSERT_TRUE(notifications.registered()) << "another notification service owns the name on this bus";
    sim().setDue("12345", "EB0001", "minute");
    test::await(keyring.write(store::authTokenKey(), sim().tokenFor("12345")));
    openWindow();
    ASSERT_TRUE(synced({"EB0001", "EB0002"}));
    expectBooksStored({"EB0001", "EB0002"});
    const BorrowItem ending = test::await(app->context().newBookSync()->getDownloadedBooks()).first();
    ASSERT_TRUE(test::waitUntil([&] { return notifications.shown.size() == 1; }));
    EXPECT_EQ(notifications.shown[0].summary, QStringLiteral("Masa pinjam hampir berakhir"));
    EXPECT_EQ(notifications.shown[0].body,
              ending.title + QStringLiteral(" harus dikembalikan ") + ending.returningDateFormatted + '.');

    // On the shelf: how long is left, in the caption and in what a screen reader hears.
    QDialog* dialog = loadErrorAfterOutage();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialogButton(dialog, "Buka Mode Offline"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topShelf() && topShelf()->body() == ShelfPage::Body::Grid; }));
    BookGridView* grid = topShelf()->grid();
    ASSERT_EQ(grid->books().size(), 2);
    const QTimeZone library(7 * 3600);
    const bool endsToday =
        clock.now().addSecs(60).toTimeZone(library).date() == clock.now().toTimeZone(library).date();
    const QString left = endsToday ? QStringLiteral("Berakhir hari ini") : QStringLiteral("Sisa 1 hari");
    EXPECT_EQ(grid->loanStandingText(0), left);
    EXPECT_TRUE(grid->accessibleTextOf(0).endsWith(QStringLiteral(", ") + left))
        << grid->accessibleTextOf(0).toStdString();
    EXPECT_EQ(grid->loanStandingText(1), QString()) << "ten days left: nothing said";
    screenshot("20-loan-ending-soon");

    // Open it; two minutes later its loan has ended.
    grid->window()->activateWindow();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return grid->hasFocus(); }));
    QTest::keyClick(grid, Qt::Key_Return);
    PdfViewerScreen* viewer = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        viewer = qobject_cast<PdfViewerScreen*>(stack()->top());
        return viewer && viewer->body() == PdfViewerScreen::Body::Viewer &&
               viewer->reader()->isPageRendered(0);
    }));
    // The viewer asked the speech engine for its voices; its thread cannot end before it has answered, which
    // takes seconds the first time.
    test::waitUntil(
        [&] { return viewer->readAloud()->availability() != SpeechEngine::Availability::Unknown; }, 90000);
    clock.advance(120);
    ASSERT_TRUE(test::waitUntil([&] { return topShelf() != nullptr; })) << "the viewer closed";
    EXPECT_TRUE(noticeShows(stack()->top(), QStringLiteral("Masa pinjam buku ini sudah berakhir.")));
    ASSERT_TRUE(synced({"EB0002"}));
    ASSERT_TRUE(test::waitUntil([&] { return topShelf()->grid()->books().size() == 1; }));
    screenshot("21-loan-ended-viewer-closed");
    const QString docs = dirs.documentsDirectory();
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs, "EB0001")));
    EXPECT_FALSE(QFile::exists(store::bookIndexPath(docs, "EB0001")));
    EXPECT_FALSE(QFile::exists(store::coverFilePath(docs, "EB0001")));
    EXPECT_FALSE(test::await(keyring.read(store::encryptKeyKey("EB0001"))).has_value());
    EXPECT_FALSE(test::await(keyring.read(store::encryptIvKey("EB0001"))).has_value());
    EXPECT_FALSE(SettingsPreferences().getString(readingPositionKey("EB0001")).has_value());
    expectBooksStored({"EB0002"});
    EXPECT_EQ(notifications.shown.size(), 1) << "at most once per loan per day";
    EXPECT_TRUE(log->contains("DEBUG__Loan of EB0001 has ended; removing the book"));

    audit();
}

// An ended loan goes at the next start, offline too; setting the computer's clock back brings nothing back, even
// with the library still listing the loan; a renewed loan stays past its first end.
TEST_F(Journey, AnEndedLoanGoesAtStartAndNoClockBringsItBack)
{
    test::await(keyring.write(store::authTokenKey(), sim().tokenFor("S-0002")));
    openWindow();
    ASSERT_TRUE(synced({"EB0003", "EB0004", "EB0005"}));
    expectBooksStored({"EB0003", "EB0004", "EB0005"});
    closeWindow();

    // Eight and a half days on, offline: EB0003's two weeks have passed (lent six days before the first start),
    // the others' not yet.
    const QDateTime firstStart = clock.now();
    clock.set(firstStart.addSecs(8 * 24 * 3600 + 12 * 3600));
    sim().setOutage(true);
    const Config online = sim().config();
    openWindow(Config(online.libraryOrigin(), online.altReaderBaseUrl(), QStringLiteral("probe.invalid")));
    ASSERT_TRUE(synced({"EB0004", "EB0005"}));
    auto* home = app->homePage();
    ASSERT_TRUE(test::waitUntil([&] {
        return home->bookshelf() && home->bookshelf()->body() == ShelfPage::Body::Grid &&
               home->bookshelf()->grid()->books().size() == 2;
    }));
    screenshot("22-ended-loan-gone-at-start");
    // Off the list first, then its keys and files.
    const QString docs = dirs.documentsDirectory();
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(store::coverFilePath(docs, "EB0003")); }));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs, "EB0003")));
    EXPECT_FALSE(test::await(keyring.read(store::encryptKeyKey("EB0003"))).has_value());
    closeWindow();

    // The clock set back ten days, online again: the library still lists EB0003, whose end the client has seen
    // pass, so it is not fetched again. Meanwhile EB0004 was renewed for three weeks.
    sim().setOutage(false);
    sim().setDue("S-0002", "EB0004", QString::number(21 * 24 * 3600));
    clock.set(firstStart.addSecs(-36 * 3600));
    log->clear();
    openWindow();
    ASSERT_TRUE(test::waitUntil([&] {
        return log->contains("DEBUG__Loan of EB0003 has ended; the library still lists it, and it is not "
                             "downloaded");
    }));
    const auto renewedRecord = [&]() -> QString {
        for (const BorrowItem& b : test::await(app->context().newBookSync()->getDownloadedBooks()))
            if (b.contentCode == QStringLiteral("EB0004"))
                return b.returningDate;
        return {};
    };
    const QString renewed = QDateTime::currentDateTimeUtc()
                                .addSecs(21 * 24 * 3600)
                                .toTimeZone(QTimeZone(7 * 3600))
                                .toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(test::waitUntil([&] { return renewedRecord().startsWith(renewed); }))
        << renewedRecord().toStdString();
    EXPECT_EQ(downloadedCodes(), QStringList({"EB0004", "EB0005"}));
    EXPECT_FALSE(QFile::exists(store::bookFilePath(docs, "EB0003")));

    // Past EB0004's first end: the renewal keeps it; EB0005 ends later still.
    int looks = 0;
    QObject::connect(app->context().loanWatch, &LoanWatch::looked, app, [&looks] { ++looks; });
    clock.set(firstStart.addSecs(9 * 24 * 3600 + 12 * 3600));
    ASSERT_TRUE(test::waitUntil([&] { return looks > 0; }));
    EXPECT_EQ(downloadedCodes(), QStringList({"EB0004", "EB0005"}));
    expectBooksStored({"EB0004", "EB0005"});

    audit();
}

} // namespace
