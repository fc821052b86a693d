// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browser screen on the real web engine (Xvfb), against fixture pages served on loopback.
#include "fixture_web_server.h"

#include "app/browser/library_browser.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/screen_navigator.h"
#include "app/ui/page.h"
#include "app/ui/page_stack.h"
#include "core/errors.h"
#include "core/ports/capture_guard.h"
#include "core/services/book_runs.h"
#include "platform/web_engine_platform.h"

#include "support/dialog_helpers.h"
#include "support/display_capture.h"
#include "support/fake_book_sync.h"
#include "support/fake_host_resolver.h"
#include "support/library_sim.h"
#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include "core/services/reader_session.h"
#include "core/start_url.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace lorevane;
using test::FixtureWebServer;

namespace {

// Appends the address of every main-frame load of the page that ends, with an HTTP error or without. The list must
// outlive the page.
void recordEndedLoads(QWebEnginePage* page, QStringList& into)
{
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [&into](const QWebEngineLoadingInfo& i) {
        if (i.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            i.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            into << i.url().toString(QUrl::FullyEncoded);
    });
}

// One persistent profile for the whole program, released before the application object goes away.
WebEnginePlatform* webPlatform()
{
    static WebEnginePlatform* platform = nullptr;
    if (!platform) {
        platform = new WebEnginePlatform;
        struct Release : ::testing::Environment {
            void TearDown() override
            {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                delete platform;
                platform = nullptr;
            }
        };
        ::testing::AddGlobalTestEnvironment(new Release);
    }
    return platform;
}

class RecordingCaptureGuard : public CaptureGuard {
public:
    QCoro::Task<bool> block() override
    {
        ++blocks;
        co_return answer;
    }
    QCoro::Task<bool> unblock() override
    {
        ++unblocks;
        co_return answer;
    }
    int blocks = 0;
    int unblocks = 0;
    bool answer = true;
};

BorrowItem book(const QString& code)
{
    BorrowItem item;
    item.contentCode = code;
    item.title = QStringLiteral("Book ") + code;
    return item;
}

using test::openDialogs;

void press(QDialog* dialog, const QString& text)
{
    QPushButton* button = test::dialogButton(dialog, text);
    if (!button) {
        ADD_FAILURE() << "no button " << text.toStdString();
        return;
    }
    button->click();
}

const QString kLoadError = QStringLiteral("Koneksi Bermasalah");

class BrowserTest : public ::testing::Test {
protected:
    BrowserTest()
    {
        server.route("/webapp/public/", FixtureWebServer::page("Home"));
        server.route("/webapp/public", FixtureWebServer::page("Home without slash"));
        for (const char* p : {"/webapp/public/page-a", "/webapp/public/page-b", "/webapp/public/book/9",
                              "/webapp/public/bookshelf", "/webapp/public/logout",
                              "/webapp/public/reader/C1/0", "/webapp/public/reader/C2/0"})
            server.route(p, FixtureWebServer::page(QString::fromLatin1(p)));
        server.route("/webapp/public/login",
                     FixtureWebServer::redirect(302, "/webapp/public/?token=T0k3n.sig&x=1"));
        server.route(
            "/webapp/public/framed",
            FixtureWebServer::page("Framed", "<iframe src=\"/webapp/public/missing-frame\"></iframe>"));
        server.route("/webapp/public/broken", [] {
            auto r = FixtureWebServer::page("Server error");
            r.status = 500;
            return r;
        }());
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        context.bookRuns = &runs;
        context.navigator = &navigator;
        context.clearWebData = [] { return webPlatform()->clearSiteData(); };
        session = std::make_unique<ReaderSession>(context.wipeServices(), context.decodeUserCode, false);
        context.readerSession = session.get();
    }

    ~BrowserTest() override
    {
        for (QDialog* d : window.findChildren<QDialog*>())
            d->reject();
        delete browser.data();
        EXPECT_TRUE(test::waitUntil([&] { return resolver.idle(); })) << "a probe outlived the test";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LibraryBrowser* open(const QString& target, QWidget* into = nullptr)
    {
        browser = new LibraryBrowser(context, server.url(target));
        (into ? into : &window)->layout()->addWidget(browser);
        window.show();
        trackView();
        QObject::connect(browser, &LibraryBrowser::rebuilt, browser, [this] { trackView(); });
        return browser;
    }

    // Records every finished main-frame load of whichever view the screen shows.
    void trackView()
    {
        QWebEngineView* view = browser->webView();
        if (!view || view == tracked)
            return;
        tracked = view;
        recordEndedLoads(view->page(), finished);
    }

    // An address (absolute, or a target on the fixture server) has finished loading `times` times and is the
    // address the screen saw last.
    bool showing(const QString& address, int times = 1)
    {
        const QString url = address.startsWith(u'/') ? server.url(address) : address;
        return test::waitUntil(
            [&] {
                return browser && finished.count(url) >= times && browser->currentUrl() == url &&
                       browser->progress() == 1.0;
            },
            15000);
    }

    void navigate(const QString& address)
    {
        const QString url = address.startsWith(u'/') ? server.url(address) : address;
        browser->webView()->load(QUrl(url));
    }
    // The reader clicks a link of the shown page to the address: a navigation the page starts, with the user's
    // gesture (the engine lets Back skip entries that scripts added without one).
    void follow(const QString& address)
    {
        const QString url = address.startsWith(u'/') ? server.url(address) : address;
        std::optional<QVariant> placed;
        browser->webView()->page()->runJavaScript(
            QStringLiteral(
                "(() => { const a = document.createElement('a'); a.href = '%1'; a.textContent = 'go';"
                "a.style = 'position:fixed;left:0;top:0;width:100%;height:100%;display:block;"
                "z-index:99999'; document.body.appendChild(a); return true; })()")
                .arg(url),
            [&](const QVariant& v) { placed = v; });
        ASSERT_TRUE(test::waitUntil([&] { return placed.has_value(); })) << "no page to click in";
        // A page that has only just loaded may not take a click yet: click again until it goes.
        const QString from = browser->currentUrl();
        for (int attempt = 0; attempt < 5; ++attempt) {
            QWidget* input = browser->webView()->focusProxy();
            ASSERT_NE(input, nullptr);
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(input->width() / 2, input->height() / 2));
            if (test::waitUntil([&] { return browser->currentUrl() != from || browser->progress() < 1.0; },
                                1000))
                return;
        }
        ADD_FAILURE() << "the link to " << url.toStdString() << " did not take the click";
    }
    void script(const QString& js) { browser->webView()->page()->runJavaScript(js); }
    // Lets queued engine events and started tasks run.
    void settle(int ms = 300)
    {
        test::waitUntil([] { return false; }, ms);
    }

    FixtureWebServer server;
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
    RecordingCaptureGuard guard;
    std::shared_ptr<test::FakeLibrary> sync = std::make_shared<test::FakeLibrary>();
    BookRuns runs{sync->factory()};
    AppContext context{Config(server.origin(), QStringLiteral("http://alt.invalid/web/public/reader/"),
                              QStringLiteral("probe.test")),
                       &store,
                       nullptr,
                       nullptr,
                       &guard,
                       &resolver,
                       webPlatform(),
                       nullptr,
                       {},
                       sync->factory(),
                       {}};
    std::unique_ptr<ReaderSession> session;
    // The shell's own navigator: the offline bookshelf is made as the application makes it.
    ScreenNavigator navigator{context};
    QWidget window;
    QPointer<LibraryBrowser> browser;
    QPointer<QWebEngineView> tracked;
    QStringList finished;
};

TEST_F(BrowserTest, FirstDisplayShowsTheViewAtOnceWithTheBarAtZero)
{
    open("/webapp/public/page-a");
    ASSERT_NE(browser->webView(), nullptr) << "shown before the first probe completes";
    auto* bar = browser->findChild<QProgressBar*>(QStringLiteral("browserProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    EXPECT_FALSE(bar->isVisible()) << "hidden at 100 percent";
    EXPECT_EQ(server.count("/webapp/public/page-a"), 1);
    EXPECT_EQ(browser->webView()->zoomFactor(), 1.0);
}

// Read back from the display, not from the widget: a page with its own background and a translucent element (as
// every real web application has) must cover the view on the screen, whatever path the engine composes by.
TEST_F(BrowserTest, ThePageIsWhatTheDisplayShows)
{
    const QColor pageColour(0x2E, 0x7D, 0x32);
    server.route("/webapp/public/styled",
                 FixtureWebServer::page("Styled",
                                        "<p style=\"opacity:.9\">Masuk</p><div style=\"opacity:.5\">x</div>"
                                        "<style>body{background:#2e7d32;color:#fff;margin:0}</style>"));
    open("/webapp/public/styled");
    ASSERT_TRUE(showing("/webapp/public/styled"));
    QWebEngineView* view = browser->webView();
    double covered = 0;
    test::waitUntil(
        [&] {
            covered = test::coverage(test::displayed(view), pageColour);
            return covered >= 0.9;
        },
        10000);
    EXPECT_GE(covered, 0.9) << "share of the view showing the page's background on the display";
}

// Every rebuild asks for a probe, but a burst of them (title changes, progress) runs one lookup at a time, and
// the result taken is that of a probe started after the last rebuild.
TEST_F(BrowserTest, ProbesRunOneAtATimeAndTheNewestCounts)
{
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    ASSERT_TRUE(test::waitUntil([&] { return resolver.idle(); }));
    const int before = resolver.lookups;
    resolver.delayMs = 200;
    script("for (let i = 0; i < 30; ++i) document.title = 'judul ' + i;");
    ASSERT_TRUE(test::waitUntil([&] { return resolver.lookups > before && resolver.idle(); }));
    settle(300);
    EXPECT_EQ(resolver.mostInFlight, 1);
    EXPECT_LT(resolver.lookups - before, 30) << "the burst was coalesced";
    ASSERT_NE(browser->webView(), nullptr);

    // Offline from now on: the next rebuild's probe removes the view, whatever a probe in flight answers.
    resolver.answer = &test::FakeHostResolver::offline;
    script("document.title = 'luring';");
    EXPECT_TRUE(test::waitUntil([&] { return browser->webView() == nullptr; }));
}

TEST_F(BrowserTest, SignInStoresTheTokenThenStartsTheSynchronisation)
{
    test::LogCapture log;
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    follow("/webapp/public/login"); // answers 302 to an address carrying the token
    ASSERT_TRUE(showing("/webapp/public/?token=T0k3n.sig&x=1"));
    EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("T0k3n.sig"));
    EXPECT_EQ(sync->starts, 1);
    EXPECT_EQ(sync->made, 1) << "the application's manager";
    EXPECT_TRUE(openDialogs(kLoadError).isEmpty()) << "a 302 is no load error";

    // The logged address hides the token, and no line shows it at all.
    EXPECT_TRUE(log.contains("handle url: " + server.url("/webapp/public/?token=***&x=1")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("T0k3n"))) << line.toStdString();

    // A token on a host that is not one of the library's is neither stored nor acted on.
    const QString other =
        QStringLiteral("http://localhost:%1/webapp/public/?token=elsewhere").arg(server.port());
    follow(other);
    ASSERT_TRUE(showing(other));
    EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("T0k3n.sig"));
    EXPECT_EQ(sync->starts, 1);

    // A store that fails: the error is logged (masked), no synchronisation starts, and the reader is told that
    // this computer cannot keep a sign-in.
    navigate("/webapp/public/page-b");
    ASSERT_TRUE(showing("/webapp/public/page-b"));
    store.unavailable = true;
    follow("/webapp/public/?token=Second.tok");
    ASSERT_TRUE(showing("/webapp/public/?token=Second.tok"));
    EXPECT_TRUE(test::waitUntil([&] {
        return log.contains(
            "Error storing token: PlatformException(OtherError, the secure store is unavailable)");
    })) << log.lines("lorevane.browser").join('\n').toStdString();
    EXPECT_EQ(sync->starts, 1);
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->findChild<QLabel*>(QStringLiteral("notice")) != nullptr; }));
    EXPECT_EQ(
        browser->findChild<QLabel*>(QStringLiteral("notice"))->text(),
        QStringLiteral("Data masuk tidak dapat disimpan: layanan penyimpanan kunci (Secret Service) tidak "
                       "tersedia di perangkat ini."));
}

// A sign-in or sign-out acts only when a library page asks for it. Steps through history, reloads, the client's
// own loads and other sites' pages and frames reach the same addresses and must do nothing.
TEST_F(BrowserTest, ReplaysAndOtherSitesNeverSignInOrOut)
{
    FixtureWebServer foreign("127.0.0.3");
    const QString lib = server.origin();
    foreign.route("/to-token",
                  FixtureWebServer::page("Foreign", "<script>location.href = '" + lib +
                                                        "/webapp/public/?token=foreign.tok'</script>"));
    foreign.route("/to-logout", FixtureWebServer::page("Foreign", "<script>location.href = '" + lib +
                                                                      "/webapp/public/logout'</script>"));
    foreign.route("/frame-top-logout",
                  FixtureWebServer::page("Frame", "<script>top.location.href = '" + lib +
                                                      "/webapp/public/logout?from=frame'</script>"));
    foreign.route("/frame-self-token",
                  FixtureWebServer::page("Frame", "<script>location.href = '" + lib +
                                                      "/webapp/public/?token=frame.tok'</script>"));
    server.route(
        "/webapp/public/embeds-top",
        FixtureWebServer::page("Library with a frame",
                               "<iframe src=\"" + foreign.url("/frame-top-logout") + "\"></iframe>"));
    // A library link that goes out to another site, which sends the browser back with a token or to the sign-out.
    foreign.route("/bounce-token",
                  FixtureWebServer::redirect(302, lib + "/webapp/public/?token=bounced.tok"));
    foreign.route("/bounce-logout", FixtureWebServer::redirect(302, lib + "/webapp/public/logout?bounced=1"));
    server.route(
        "/webapp/public/embeds-self",
        FixtureWebServer::page("Library with a frame",
                               "<iframe src=\"" + foreign.url("/frame-self-token") + "\"></iframe>"));

    // The library's own sign-in, then the token is gone (as after a sign-out in the keyring only).
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    follow("/webapp/public/?token=A.tok");
    ASSERT_TRUE(test::waitUntil([&] { return store.values.value("auth_token") == QStringLiteral("A.tok"); }));
    ASSERT_TRUE(showing("/webapp/public/?token=A.tok"));
    follow("/webapp/public/page-b");
    ASSERT_TRUE(showing("/webapp/public/page-b"));
    store.values.remove("auth_token");
    test::LogCapture log;

    const QString tokenPage = server.url("/webapp/public/?token=A.tok");
    const auto shows = [&](const QString& url) { return [&, url] { return browser->currentUrl() == url; }; };
    const auto requested = [&](const QString& target) {
        const int before = server.count(target);
        return [&, target, before] { return server.count(target) > before; };
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<std::function<bool()>()> happened; // made before the act
    };
    const QList<Case> cases = {
        {"Back to the sign-in address", [&] { browser->webView()->back(); },
         [&] { return shows(tokenPage); }},
        {"a reload of it", [&] { browser->webView()->reload(); },
         [&] { return requested("/webapp/public/?token=A.tok"); }},
        {"Forward, then Back again",
         [&] {
             browser->webView()->forward();
             QTimer::singleShot(1000, browser->webView(), [&] { browser->webView()->back(); });
         },
         [&] { return [&, n = 0]() mutable { return browser->currentUrl() == tokenPage && ++n > 20; }; }},
        {"the client's own load of it", [&] { navigate(tokenPage); },
         [&] { return requested("/webapp/public/?token=A.tok"); }},
        {"a foreign page's navigation to a token", [&] { navigate(foreign.url("/to-token")); },
         [&] { return requested("/webapp/public/?token=foreign.tok"); }},
        {"a foreign page's navigation to the sign-out", [&] { navigate(foreign.url("/to-logout")); },
         [&] { return requested("/webapp/public/logout"); }},
        {"a foreign frame taking the library window to the sign-out",
         [&] { navigate("/webapp/public/embeds-top"); },
         [&] { return requested("/webapp/public/logout?from=frame"); }},
        {"a foreign frame going to a token itself", [&] { navigate("/webapp/public/embeds-self"); },
         [&] { return requested("/webapp/public/?token=frame.tok"); }},
        {"a library link bouncing through another site to a token",
         [&] {
             navigate("/webapp/public/page-a");
             if (showing("/webapp/public/page-a", 2))
                 follow(foreign.url("/bounce-token"));
         },
         [&] { return requested("/webapp/public/?token=bounced.tok"); }},
        {"a library link bouncing through another site to the sign-out",
         [&] {
             navigate("/webapp/public/page-b");
             if (showing("/webapp/public/page-b", 2))
                 follow(foreign.url("/bounce-logout"));
         },
         [&] { return requested("/webapp/public/logout?bounced=1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::function<bool()> happened = c.happened();
        c.act();
        ASSERT_TRUE(test::waitUntil(happened)) << server.requests().join(' ').toStdString();
        settle(2000); // longer than a sign-in waits for the engine's word on who asked
        EXPECT_FALSE(store.values.contains("auth_token"));
        EXPECT_EQ(sync->clears, 0);
        EXPECT_EQ(sync->starts, 1) << "only the first sign-in started a run";
    }
    EXPECT_TRUE(
        log.anyContains("A sign-in or sign-out address that no library page asked for is left alone ("));
}

// A token of another reader captured from the library's page: the reader whose books are here is asked first,
// and the view comes back on the new reader's own sign-in address, with the start address's parameters.
TEST_F(BrowserTest, ACapturedTokenOfAnotherReaderAsksBeforeItSwitches)
{
    const UserCodeDecoder decode = [](const QString& token) { return token.section('.', 0, 0); };
    context.decodeUserCode = decode;
    session = std::make_unique<ReaderSession>(context.wipeServices(), decode, false);
    context.readerSession = session.get();
    store.values.insert("auth_token", "A.tok");
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    const auto question = [] { return openDialogs("Pembaca lain").value(0); };

    follow("/webapp/public/?token=B.tok");
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
    bool named = false;
    for (QLabel* label : question()->findChildren<QLabel*>())
        named |= label->text() ==
                 QStringLiteral(
                     "Masuk sebagai pembaca lain (B)? Buku yang tersimpan di perangkat ini akan dihapus.");
    EXPECT_TRUE(named);
    press(question(), "Batal");
    settle(500);
    EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("A.tok"));
    EXPECT_EQ(sync->clears, 0);
    EXPECT_EQ(sync->starts, 0);

    // The same reader again: nobody is asked.
    navigate("/webapp/public/page-b");
    ASSERT_TRUE(showing("/webapp/public/page-b"));
    follow("/webapp/public/?token=A.second");
    ASSERT_TRUE(
        test::waitUntil([&] { return store.values.value("auth_token") == QStringLiteral("A.second"); }));
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(sync->clears, 0);
    EXPECT_EQ(sync->starts, 1);

    // Another reader, and this time the reader agrees.
    navigate("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a", 2));
    follow("/webapp/public/?token=C.tok");
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
    press(question(), "Ya");
    ASSERT_TRUE(test::waitUntil([&] { return store.values.value("auth_token") == QStringLiteral("C.tok"); }));
    EXPECT_EQ(sync->clears, 1);
    EXPECT_TRUE(test::waitUntil([&] { return sync->starts == 2; }));
    const QString resumed = composeStartUrl(context.config, server.url("/webapp/public/?token=C.tok"));
    EXPECT_TRUE(resumed.contains("platform=")) << resumed.toStdString();
    EXPECT_TRUE(showing(resumed)) << browser->currentUrl().toStdString();
}

// A screen made while the web profile is being renewed (another screen's sign-out) shows its own page once the
// profile is back, instead of staying without a view.
TEST_F(BrowserTest, AScreenMadeWhileTheProfileIsRenewedShowsItsPageAfterwards)
{
    bool renewed = false;
    const auto renew = [&renewed]() -> QCoro::Task<> {
        co_await webPlatform()->clearSiteData();
        renewed = true;
    };
    QCoro::Task<> renewing = renew();
    ASSERT_TRUE(webPlatform()->renewing());
    open("/webapp/public/page-a");
    EXPECT_EQ(browser->webView(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return renewed; }, 20000));
    EXPECT_TRUE(showing("/webapp/public/page-a"));
}

TEST_F(BrowserTest, OnlyAHistoryUpdateWithIsBorrowOneStartsASynchronisation)
{
    test::LogCapture log;
    open("/webapp/public/book/9");
    ASSERT_TRUE(showing("/webapp/public/book/9"));
    ASSERT_EQ(sync->starts, 0);

    script("history.pushState(null, '', '/webapp/public/book/9?is_borrow=true')");
    script("history.pushState(null, '', '/webapp/public/book/9?is_borrow=01')");
    ASSERT_TRUE(test::waitUntil([&] { return browser->currentUrl().endsWith("is_borrow=01"); }));
    settle();
    EXPECT_EQ(sync->starts, 0);

    script("history.pushState(null, '', '/webapp/public/book/9?is_borrow=1')");
    ASSERT_TRUE(test::waitUntil([&] { return sync->starts == 1; }));
    EXPECT_EQ(browser->currentUrl(), server.url("/webapp/public/book/9?is_borrow=1"));
    EXPECT_EQ(log.lines("lorevane.browser").count("Starting initial download due to is_borrow parameter"), 1);
    // A history-only update never reaches the navigation rules, and the server saw no new request.
    EXPECT_FALSE(
        log.anyContains(QStringLiteral("handle url: ") + server.url("/webapp/public/book/9?is_borrow")));
    EXPECT_EQ(server.requests().filter("/webapp/public/book/9").size(), 1);
}

TEST_F(BrowserTest, ARunGoesOnWhenTheScreenThatStartedItIsGone)
{
    sync->runMs = 400;
    open("/webapp/public/book/9");
    ASSERT_TRUE(showing("/webapp/public/book/9"));
    script("history.pushState(null, '', '/webapp/public/book/9?is_borrow=1')");
    ASSERT_TRUE(test::waitUntil([&] { return sync->starts == 1; }));
    // A second request during the run is one more run after it, not a second run at once.
    script("history.pushState(null, '', '/webapp/public/book/9?is_borrow=1&again')");
    settle(100);
    EXPECT_EQ(sync->starts, 1);

    delete browser.data();
    EXPECT_TRUE(test::waitUntil([&] { return sync->finishes == 2; }, 3000)) << sync->finishes;
    EXPECT_EQ(sync->starts, 2);
    EXPECT_EQ(sync->made, 1);
}

TEST_F(BrowserTest, BookshelfIsLoadedAgainWithTheDownloadedBooks)
{
    test::LogCapture log;
    sync->books = {book("A"), book("B")};
    open("/webapp/public/bookshelf?x=1&y=");
    const QString rewritten = "/webapp/public/bookshelf?x=1&y&downloaded_books=A%2CB";
    ASSERT_TRUE(showing(rewritten));
    EXPECT_EQ(server.count(rewritten), 1) << server.requests().join(' ').toStdString();
    EXPECT_EQ(sync->made, 1) << "a fresh manager for the query; the screen's own is not made until used";
    EXPECT_EQ(sync->lists, 1);

    const QStringList lines = log.lines("lorevane.browser");
    const QString first = server.url("/webapp/public/bookshelf?x=1&y=");
    const qsizetype at = lines.indexOf("handle url: " + first);
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    ASSERT_GT(lines.size(), at + 3);
    EXPECT_EQ(lines[at + 1], QStringLiteral("uri.path.endsWith('/bookshelf') true"));
    EXPECT_EQ(lines[at + 2], QStringLiteral("uri.queryParameters['downloaded_books'] null"));
    EXPECT_TRUE(lines.contains("Redirecting to bookshelf with downloaded books: " + server.url(rewritten)));
    // The second pass finds the parameter and stops.
    const qsizetype second = lines.indexOf("handle url: " + server.url(rewritten));
    ASSERT_GE(second, 0);
    EXPECT_EQ(lines[second + 2], QStringLiteral("uri.queryParameters['downloaded_books'] A,B"));
    EXPECT_EQ(lines[second + 3],
              QStringLiteral("handle url: not bookshelf or already have downloaded_books"));
}

TEST_F(BrowserTest, BookshelfIsLeftAloneWithoutBooksWithTheParameterOrOnAFailure)
{
    test::LogCapture log;
    open("/webapp/public/bookshelf");
    ASSERT_TRUE(showing("/webapp/public/bookshelf"));
    ASSERT_TRUE(test::waitUntil([&] { return log.contains("handle url: downloaded books empty"); }));

    sync->books = {book("A")};
    navigate("/webapp/public/bookshelf?downloaded_books=");
    ASSERT_TRUE(showing("/webapp/public/bookshelf?downloaded_books="));

    sync->failList = true;
    navigate("/webapp/public/bookshelf?z=1");
    ASSERT_TRUE(test::waitUntil([&] {
        return log.contains("Error adding downloaded books parameter: "
                            "FormatException: the downloaded-books list does not parse");
    }));
    settle();
    EXPECT_EQ(sync->lists, 2) << "the address with the parameter asks for nothing";
    EXPECT_EQ(server.requests().filter("downloaded_books").size(), 1)
        << server.requests().join(' ').toStdString();
    EXPECT_FALSE(log.anyContains(QStringLiteral("Redirecting to bookshelf")));
}

TEST_F(BrowserTest, ReaderPagesSwitchCapturePreventionOnceAndOtherPagesOff)
{
    test::LogCapture log;
    open("/webapp/public/reader/C1/0");
    ASSERT_TRUE(test::waitUntil([&] { return browser->capturePrevented(); }));
    ASSERT_TRUE(showing("/webapp/public/reader/C1/0"));
    navigate("/webapp/public/reader/C2/0");
    ASSERT_TRUE(showing("/webapp/public/reader/C2/0"));
    EXPECT_EQ(guard.blocks, 1) << "a second reader page does not ask again";
    EXPECT_EQ(guard.unblocks, 0);

    navigate("/webapp/public/page-a");
    ASSERT_TRUE(test::waitUntil([&] { return !browser->capturePrevented(); }));
    EXPECT_EQ(guard.unblocks, 1);
    EXPECT_EQ(log.lines("lorevane.browser").count("Screenshot prevention enabled for reader page"), 1);
    EXPECT_EQ(log.lines("lorevane.browser").count("Screenshot prevention disabled"), 1);

    // "/reader" in the query counts; a refusal leaves the flag off so the next reader load asks again.
    guard.answer = false;
    navigate("/webapp/public/page-b?next=/reader/C1");
    ASSERT_TRUE(showing("/webapp/public/page-b?next=/reader/C1"));
    EXPECT_EQ(guard.blocks, 2);
    EXPECT_FALSE(browser->capturePrevented());
    guard.answer = true;
    navigate("/webapp/public/reader/C1/0");
    ASSERT_TRUE(showing("/webapp/public/reader/C1/0", 2));
    EXPECT_TRUE(browser->capturePrevented());
    EXPECT_EQ(guard.blocks, 3);

    // Disposal switches it off once more, since this screen switched it on.
    delete browser.data();
    EXPECT_TRUE(test::waitUntil([&] { return guard.unblocks == 2; }));
}

TEST_F(BrowserTest, AReaderPageThatInterruptsALoadingPageStillCounts)
{
    FixtureWebServer::Response hang;
    hang.hang = true;
    server.route("/webapp/public/slow", hang);
    server.route(
        "/webapp/public/framed-reader",
        FixtureWebServer::page("Framed reader", "<iframe src=\"/webapp/public/reader/C2/0\"></iframe>"));

    open("/webapp/public/framed-reader");
    ASSERT_TRUE(showing("/webapp/public/framed-reader"));
    ASSERT_EQ(server.count("/webapp/public/reader/C2/0"), 1);
    settle();
    EXPECT_EQ(guard.blocks, 0) << "a reader page inside a frame is no load start of the screen";

    // A page whose answer never comes stays loading; the reader page then interrupts it.
    navigate("/webapp/public/slow");
    ASSERT_TRUE(test::waitUntil([&] {
        return server.count("/webapp/public/slow") == 1 &&
               browser->currentUrl() == server.url("/webapp/public/slow");
    }));
    EXPECT_LT(browser->progress(), 1.0);
    navigate("/webapp/public/reader/C1/0");
    ASSERT_TRUE(showing("/webapp/public/reader/C1/0"));
    EXPECT_TRUE(browser->capturePrevented());
    EXPECT_EQ(guard.blocks, 1);
}

TEST_F(BrowserTest, OnlyMainFrameHttpErrorsOpenTheDialogAndOnlyOnce)
{
    test::LogCapture log;
    open("/webapp/public/framed"); // its iframe answers 404
    ASSERT_TRUE(showing("/webapp/public/framed"));
    ASSERT_TRUE(test::waitUntil([&] { return server.count("/webapp/public/missing-frame") == 1; }));
    settle();
    EXPECT_TRUE(log.contains("handle url: " + server.url("/webapp/public/missing-frame")))
        << "sub-frame navigations pass through the rules too";
    EXPECT_TRUE(openDialogs(kLoadError).isEmpty());
    EXPECT_FALSE(browser->errorDialogShowing());

    navigate("/webapp/public/no-such-page");
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs(kLoadError).size() == 1; }));
    EXPECT_TRUE(browser->errorDialogShowing());
    QDialog* dialog = openDialogs(kLoadError).first();
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogText")->text(),
              QStringLiteral(
                  "Gagal memuat halaman. Apakah anda ingin mencoba kembali atau Anda dapat pindah ke mode "
                  "baca offline?"));
    QStringList buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_EQ(buttons, QStringList({"Coba Lagi", "Buka Mode Offline"}));

    navigate("/webapp/public/broken"); // 500 while the dialog is open
    ASSERT_TRUE(showing("/webapp/public/broken"));
    settle();
    EXPECT_EQ(openDialogs(kLoadError).size(), 1);

    // Escape does not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    settle(100);
    EXPECT_EQ(openDialogs(kLoadError).size(), 1);

    // "Coba Lagi" while online: the view stays, not reloaded.
    const int brokenLoads = server.count("/webapp/public/broken");
    press(dialog, "Coba Lagi");
    ASSERT_TRUE(
        test::waitUntil([&] { return !browser->errorDialogShowing() && openDialogs(kLoadError).isEmpty(); }));
    settle();
    EXPECT_EQ(server.count("/webapp/public/broken"), brokenLoads);
    EXPECT_NE(browser->webView(), nullptr);
}

TEST_F(BrowserTest, OfflineRemovesTheViewAndRetryBringsItBackAtTheLastAddress)
{
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    int rebuilds = 0;
    QObject::connect(browser, &LibraryBrowser::rebuilt, [&] { ++rebuilds; });

    resolver.answer = &test::FakeHostResolver::offline;
    browser->setStartUrl(server.url("/webapp/public/page-b")); // a rebuild, whose probe finds no network
    ASSERT_TRUE(test::waitUntil([&] { return browser->webView() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs(kLoadError).size() == 1; }));

    // More rebuilds while offline: still one dialog; the new start address is only recorded.
    browser->setStartUrl(server.url("/webapp/public/book/9"));
    browser->setStartUrl(server.url("/webapp/public/reader/C2/0"));
    ASSERT_TRUE(test::waitUntil([&] { return resolver.idle(); }));
    settle();
    EXPECT_GE(rebuilds, 4);
    EXPECT_EQ(openDialogs(kLoadError).size(), 1);
    EXPECT_EQ(browser->webView(), nullptr);
    EXPECT_EQ(browser->currentUrl(), server.url("/webapp/public/reader/C2/0"));
    EXPECT_EQ(server.count("/webapp/public/reader/C2/0"), 0);

    // Retry with the network still down: the dialog closes and comes back.
    QPointer<QDialog> first = openDialogs(kLoadError).first();
    press(first, "Coba Lagi");
    ASSERT_TRUE(test::waitUntil([&] {
        const auto open = openDialogs(kLoadError);
        return open.size() == 1 && open.first() != first.data();
    }));
    EXPECT_EQ(browser->webView(), nullptr);

    // Retry with the network back: a new view opens the last address seen.
    resolver.answer = [](const QString&) { return QList<QHostAddress>{QHostAddress("10.0.0.1")}; };
    press(openDialogs(kLoadError).first(), "Coba Lagi");
    ASSERT_TRUE(test::waitUntil([&] { return browser->webView() != nullptr; }));
    ASSERT_TRUE(showing("/webapp/public/reader/C2/0"));
    EXPECT_EQ(server.count("/webapp/public/reader/C2/0"), 1);
    settle();
    EXPECT_TRUE(openDialogs(kLoadError).isEmpty());
    EXPECT_NE(browser->webView(), nullptr);
}

TEST_F(BrowserTest, OpenOfflineModePushesTheBookshelfAboveTheBrowser)
{
    PageStack stack;
    auto* home = new Page;
    home->setLayout(new QVBoxLayout);
    stack.push(home);
    window.layout()->addWidget(&stack);
    open("/webapp/public/no-such-page", home);
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs(kLoadError).size() == 1; }));

    press(openDialogs(kLoadError).first(), "Buka Mode Offline");
    ASSERT_TRUE(test::waitUntil([&] { return stack.depth() == 2; }));
    EXPECT_NE(qobject_cast<ShelfPage*>(stack.top()), nullptr);
    EXPECT_FALSE(browser->errorDialogShowing());
    EXPECT_NE(browser->webView(), nullptr) << "the browser stays underneath with its view";
    window.layout()->removeWidget(&stack);
    delete browser.data();
}

// Pages that are not the library's (another origin, or library frames inside another site's page) get none of
// the reader's state and change none of it.
TEST_F(BrowserTest, HostilePagesNeitherReceiveTheListNorPlantTokensNorSignOut)
{
    FixtureWebServer foreign("127.0.0.3");
    const QString lib = server.origin();
    foreign.route("/bookshelf", FixtureWebServer::page("Foreign shelf"));
    // Any page may print what it sees to the console; the lines reach the log masked.
    const QString shaped = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ4IjoxfQ.c2lnbmF0dXJl");
    foreign.route("/",
                  FixtureWebServer::page("Foreign", "<script>console.log('at ' + location.href + ' ' + '" +
                                                        shaped + "')</script>"));
    foreign.route("/frames-token",
                  FixtureWebServer::page("Framer", "<iframe src=\"" + lib +
                                                       "/webapp/public/?token=forged.tok.en\"></iframe>"));
    foreign.route(
        "/frames-logout",
        FixtureWebServer::page("Framer", "<iframe src=\"" + lib + "/webapp/public/logout\"></iframe>"));
    server.route("/webapp/public/frames-token",
                 FixtureWebServer::page("Library framer",
                                        "<iframe src=\"/webapp/public/?token=good.tok.en\"></iframe>"));
    store.values.insert("auth_token", "tok");
    sync->books = {book("A")};
    test::LogCapture log;

    struct Case {
        const char* what;
        QString address;    // where the main frame goes
        QString mustArrive; // a request the case waits for (the framed library address)
    } cases[] = {
        {"a foreign bookshelf", foreign.url("/bookshelf"), QString()},
        {"a foreign address with a token", foreign.url("/?token=foreign.tok.en"), QString()},
        {"an empty token on the library", lib + "/webapp/public/?token=", QString()},
        {"a library token framed by a foreign page", foreign.url("/frames-token"),
         "/webapp/public/?token=forged.tok.en"},
        {"a library sign-out framed by a foreign page", foreign.url("/frames-logout"),
         "/webapp/public/logout"},
    };
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        navigate(c.address);
        ASSERT_TRUE(showing(c.address));
        if (!c.mustArrive.isEmpty()) {
            ASSERT_TRUE(test::waitUntil([&] { return server.count(c.mustArrive) == 1; }));
        }
        settle();
        EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("tok"));
        EXPECT_EQ(sync->clears, 0);
        EXPECT_EQ(sync->starts, 0);
        EXPECT_EQ(sync->lists, 0)
            << "the downloaded-books list was read for a page that is not the library's";
        for (const QString& request : foreign.requests())
            EXPECT_FALSE(request.contains("downloaded_books")) << request.toStdString();
    }

    const QStringList console = log.lines("lorevane.web");
    ASSERT_FALSE(console.isEmpty()) << "the page's console line was logged";
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("foreign.tok.en") || line.contains(shaped) ||
                     line.contains("forged.tok.en"))
            << line.toStdString();
    }

    // Only the main frame signs in: not even the library's own page framing its sign-in address.
    navigate("/webapp/public/frames-token");
    ASSERT_TRUE(test::waitUntil([&] { return server.count("/webapp/public/?token=good.tok.en") == 1; }));
    settle(2000);
    EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("tok"));
}

TEST_F(BrowserTest, SignOutOnALibraryHostRemovesTheTokenAndTheBooks)
{
    store.values.insert("auth_token", "tok");
    open("/webapp/public/?next=/logout");
    ASSERT_TRUE(showing("/webapp/public/?next=/logout"));
    const QString other = QStringLiteral("http://localhost:%1/webapp/public/logout").arg(server.port());
    follow(other);
    ASSERT_TRUE(showing(other));
    settle();
    EXPECT_EQ(store.values.value("auth_token"), QStringLiteral("tok"));
    EXPECT_EQ(sync->clears, 0);

    // A library page that leaves a cookie and site storage behind, as web applications do.
    auto remember = FixtureWebServer::page(
        "Remember",
        "<script>localStorage.setItem('who', 'reader-a'); sessionStorage.setItem('who', 'reader-a');"
        "document.body.dataset.stored = '1'</script>");
    remember.headers.append(
        qMakePair(QByteArray("Set-Cookie"), QByteArray("who=reader-a; Path=/; Max-Age=3600")));
    server.route("/webapp/public/remember", remember);
    navigate("/webapp/public/remember");
    ASSERT_TRUE(showing("/webapp/public/remember"));
    const QString profileFolder = webPlatform()->storagePath();
    const int signOuts = server.count("/webapp/public/logout");
    follow("/webapp/public/logout");
    ASSERT_TRUE(test::waitUntil([&] { return sync->clears == 1; }));
    EXPECT_FALSE(store.values.contains("auth_token"));
    // The fixture server counts a request on its own thread, a moment after the wipe may have begun.
    EXPECT_TRUE(test::waitUntil([&] { return server.count("/webapp/public/logout") == signOuts + 1; }))
        << "the sign-out page reaches the library";

    // The view comes back on the start page with nothing of the reader: no history, no cookie, no storage.
    const QString start = composeStartUrl(context.config, std::nullopt);
    ASSERT_TRUE(showing(start));
    ASSERT_NE(browser->webView(), nullptr);
    EXPECT_FALSE(browser->webView()->history()->canGoBack());
    EXPECT_EQ(browser->webView()->history()->count(), 1);
    std::optional<QVariant> seen;
    browser->webView()->page()->runJavaScript("[document.cookie, String(localStorage.getItem('who')), "
                                              "String(sessionStorage.getItem('who'))].join('|')",
                                              [&](const QVariant& v) { seen = v; });
    ASSERT_TRUE(test::waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(seen->toString(), QStringLiteral("|null|null"));
    EXPECT_FALSE(QFileInfo::exists(profileFolder)) << "the signed-out reader's profile folder is gone";
    EXPECT_NE(webPlatform()->storagePath(), profileFolder) << "the next profile keeps its data elsewhere";
    QFile cookies(webPlatform()->storagePath() + "/Cookies");
    if (cookies.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(cookies.readAll().contains("reader-a")) << "the cookie is gone from the disk too";
    }
}

// The keyring refusing to let go of the token (locked, a dismissed prompt) must not leave the books behind.
TEST_F(BrowserTest, ASignOutWhoseTokenCannotBeRemovedStillWipesTheBooksAndSaysSo)
{
    store.values.insert("auth_token", "tok");
    open("/webapp/public/page-a");
    ASSERT_TRUE(showing("/webapp/public/page-a"));
    store.unavailable = true;
    follow("/webapp/public/logout");
    ASSERT_TRUE(test::waitUntil([&] { return sync->clears == 1; }));
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->findChild<QLabel*>(QStringLiteral("notice")) != nullptr; }));
    auto* notice = browser->findChild<QLabel*>(QStringLiteral("notice"));
    EXPECT_EQ(notice->text(),
              QStringLiteral("Token masuk belum dapat dihapus dari penyimpanan kunci. Semua buku "
                             "sudah dihapus; token akan dihapus saat aplikasi dibuka lagi."));

    // The token goes but some book stays: the notice says so instead of claiming every book went.
    const QString start = composeStartUrl(context.config, std::nullopt);
    ASSERT_TRUE(showing(start));
    store.unavailable = false;
    sync->failClear = true;
    follow("/webapp/public/logout");
    ASSERT_TRUE(test::waitUntil([&] { return sync->clears == 2; }));
    const QString honest =
        QStringLiteral("Anda sudah keluar. Sebagian buku belum dapat dihapus; penghapusan diulang "
                       "saat aplikasi dibuka lagi.");
    EXPECT_TRUE(test::waitUntil([&] {
        const auto labels = browser->findChildren<QLabel*>(QStringLiteral("notice"));
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == honest; });
    }));
}

TEST_F(BrowserTest, BackWalksHistoryThenFallsBackToTheWebAppAndAsksBeforeLeavingHome)
{
    open("/webapp/public/page-b");
    ASSERT_TRUE(showing("/webapp/public/page-b"));
    ASSERT_FALSE(browser->webView()->history()->canGoBack());
    browser->onBackRequested(); // no history: the web application's base address
    ASSERT_TRUE(showing("/webapp/public"));
    EXPECT_EQ(server.count("/webapp/public"), 1);

    // "/webapp/public" is not the home path: back goes back in history.
    browser->onBackRequested();
    ASSERT_TRUE(showing("/webapp/public/page-b", 2));

    navigate("/webapp/public/");
    ASSERT_TRUE(showing("/webapp/public/"));
    browser->onBackRequested();
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs("Keluar").size() == 1; }));
    QDialog* exitDialog = openDialogs("Keluar").first();
    EXPECT_EQ(exitDialog->findChild<QLabel*>("dialogText")->text(),
              QStringLiteral("Anda yakin ingin keluar?"));
    press(exitDialog, "Tidak");
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs("Keluar").isEmpty(); }));
    settle();
    EXPECT_EQ(browser->currentUrl(), server.url("/webapp/public/"));
    EXPECT_NE(browser->webView(), nullptr);
}

// Runs only inside the child process started by ConfirmedExitEndsTheProcessWithStatusZero.
TEST_F(BrowserTest, ExitChild)
{
    if (qEnvironmentVariableIsEmpty("LOREVANE_BROWSER_EXIT_CHILD"))
        GTEST_SKIP() << "runs as the child of ConfirmedExitEndsTheProcessWithStatusZero";
    open("/webapp/public/");
    ASSERT_TRUE(showing("/webapp/public/"));
    browser->onBackRequested();
    ASSERT_TRUE(test::waitUntil([&] { return openDialogs("Keluar").size() == 1; }));
    std::printf("pressing Ya\n");
    std::fflush(stdout);
    press(openDialogs("Keluar").first(), "Ya");
    settle(3000);
    std::printf("still running\n");
    ADD_FAILURE() << "the process is still running after the exit was confirmed";
}

TEST(BrowserExit, ConfirmedExitEndsTheProcessWithStatusZero)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOREVANE_BROWSER_EXIT_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BrowserTest.ExitChild"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("pressing Ya")) << output.toStdString();
    EXPECT_FALSE(output.contains("still running")) << output.toStdString();
    EXPECT_FALSE(output.contains("[       OK ]")) << "the test itself must not have finished";
}

// Receives what would be handed to the desktop for a scheme.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

TEST_F(BrowserTest, ZoomStaysAtOneAndUnknownSchemesStayInside)
{
    server.route("/webapp/public/links",
                 FixtureWebServer::page(
                     "Links", "<a href=\"mailto:someone@example.com\" style=\"display:block;"
                              "width:600px;height:300px\">mail</a><div style=\"height:3000px\"></div>"));
    UrlSink sink;
    QDesktopServices::setUrlHandler("mailto", &sink, "open");
    open("/webapp/public/links");
    ASSERT_TRUE(showing("/webapp/public/links"));
    settle(500);
    QWidget* input = browser->webView()->focusProxy();
    ASSERT_NE(input, nullptr);

    // A user's click on a link to a scheme the engine cannot load: nothing leaves the application.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
    settle(1500);
    QDesktopServices::unsetUrlHandler("mailto");
    EXPECT_TRUE(sink.opened.isEmpty());
    EXPECT_EQ(browser->currentUrl(), server.url("/webapp/public/links"));

    // Ctrl+wheel does not zoom; a plain wheel still scrolls.
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(200, 200), input->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &event);
    };
    for (int i = 0; i < 3; ++i)
        wheel(Qt::ControlModifier);
    settle(800);
    EXPECT_EQ(browser->webView()->zoomFactor(), 1.0);
    wheel(Qt::NoModifier);
    EXPECT_TRUE(test::waitUntil([&] { return browser->webView()->page()->scrollPosition().y() > 0; }, 5000));
    EXPECT_EQ(browser->webView()->zoomFactor(), 1.0);
}

TEST_F(BrowserTest, ElementFullScreenTakesTheWholeWindowAndGivesItBack)
{
    server.route("/webapp/public/video",
                 FixtureWebServer::page("Video",
                                        "<button onclick=\"document.documentElement.requestFullscreen()\" "
                                        "style=\"width:600px;height:300px\">full</button>"));
    open("/webapp/public/video");
    ASSERT_TRUE(showing("/webapp/public/video"));
    settle(500);
    ASSERT_FALSE(window.isFullScreen());
    QTest::mouseClick(browser->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(test::waitUntil([&] { return window.isFullScreen(); }, 5000));
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->findChild<QLabel*>(QStringLiteral("notice")) != nullptr; }));
    EXPECT_EQ(browser->findChild<QLabel*>(QStringLiteral("notice"))->text(),
              QStringLiteral("Tekan Esc untuk keluar dari layar penuh"));
    script("document.exitFullscreen()");
    EXPECT_TRUE(test::waitUntil([&] { return !window.isFullScreen(); }, 5000));

    // Another site's page may not take the window.
    FixtureWebServer foreign("127.0.0.3");
    foreign.route("/video",
                  FixtureWebServer::page("Video", "<button onclick=\"document.title = 'asked'; "
                                                  "document.documentElement.requestFullscreen()\" "
                                                  "style=\"width:600px;height:300px\">full</button>"));
    navigate(foreign.url("/video"));
    ASSERT_TRUE(showing(foreign.url("/video")));
    settle(500);
    // A page that has only just loaded may not take the click yet.
    for (int i = 0; i < 5 && browser->webView()->title() != QStringLiteral("asked"); ++i) {
        QTest::mouseClick(browser->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
        test::waitUntil([&] { return browser->webView()->title() == QStringLiteral("asked"); }, 1000);
    }
    ASSERT_EQ(browser->webView()->title(), QStringLiteral("asked"));
    settle(1000);
    EXPECT_FALSE(window.isFullScreen());
}

// The browser screen against the library simulator, in a window of its own.
struct SimScreen {
    LibraryBrowser* open(const QString& address)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        browser = new LibraryBrowser(context, address);
        layout->addWidget(browser);
        window.show();
        return browser;
    }

    test::LibrarySim sim;
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
    RecordingCaptureGuard guard;
    std::shared_ptr<test::FakeLibrary> sync = std::make_shared<test::FakeLibrary>();
    AppContext context{sim.config(),  &store,  nullptr, nullptr,         &guard, &resolver,
                       webPlatform(), nullptr, {},      sync->factory(), {}};
    QStringList ended; // before the window, which outlives any signal of the view inside it
    QWidget window;
    QPointer<LibraryBrowser> browser;
};

// The automatic sign-in of a link reaches the second host's reader through the library's redirect, with no load
// start of its own: capture prevention is switched on for it all the same.
TEST(BrowserRedirects, AReaderPageReachedByARedirectBlocksCapture)
{
    SimScreen screen;
    test::LibrarySim& sim = screen.sim;
    QString target = sim.config().altReaderBaseUrl() + QStringLiteral("EB0001/0");
    const QString autoSignin = sim.baseUrl() + QStringLiteral("/webapp/public/autoSignin?key=k&auth_token=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(sim.tokenFor("12345"))) +
                               QStringLiteral("&targetUrl=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(target));
    QPointer<LibraryBrowser> browser = screen.open(autoSignin);
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->currentUrl() == target && browser->progress() == 1.0; }, 15000))
        << browser->currentUrl().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return browser->capturePrevented(); }));
    EXPECT_EQ(screen.guard.blocks, 1);
    delete browser.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
#include "browser_test.moc"

// The library's pages misbehaving, from the simulator's own switches: only an HTTP error of the main frame (and
// the outage, which answers 503) asks the reader what to do; everything else is the engine's to show.
TEST(BrowserFaults, EveryPageFaultEndsInTheDialogOrInAPageAndNothingBreaks)
{
    SimScreen screen;
    test::LibrarySim& sim = screen.sim;
    const auto& sync = screen.sync;
    QStringList& ended = screen.ended;
    const QString home = sim.baseUrl() + QStringLiteral("/webapp/public/");
    QPointer<LibraryBrowser> browser = screen.open(home);
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->currentUrl() == home && browser->progress() == 1.0; }, 15000));
    ASSERT_NE(browser->webView(), nullptr);
    // Main-frame loads that have ended. The screen's address and progress change as soon as the next navigation
    // is requested, before its load starts, so they alone cannot tell that a load is over: a home page still on its
    // way would take the next case's fault.
    recordEndedLoads(browser->webView()->page(), ended);
    // A load at an address `shows` accepts has ended since `from` loads had, and the screen shows that address.
    const auto loadEnded = [&](qsizetype from, auto&& shows) {
        return test::waitUntil(
            [&] {
                return std::any_of(ended.cbegin() + from, ended.cend(), shows) &&
                       browser->progress() == 1.0 && shows(browser->currentUrl());
            },
            15000);
    };

    struct Case {
        const char* kind;
        int status;
        bool dialog;
    };
    const Case cases[] = {
        {"status", 401, true},    {"status", 404, true},
        {"status", 500, true},    {"status", 503, true},
        {"outage", 0, true},      {"wrong-content-type", 0, false},
        {"truncated", 0, false},  {"stall", 0, false},
        {"redirect-6", 0, false}, {"cross-origin-redirect", 0, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(kind.toStdString() + " " + std::to_string(c.status));
        sim.reset();
        if (kind == QLatin1String("outage"))
            sim.setOutage(true);
        else
            sim.setFault(QStringLiteral("page"), kind, c.status, 1);
        test::LogCapture log;
        // A fresh address each time, so that no cached answer stands in for the fault.
        const QString target =
            sim.baseUrl() + QStringLiteral("/webapp/public/catalog?visit=%1").arg(++serial);
        const qsizetype endedBeforeTarget = ended.size();
        browser->webView()->load(QUrl(target));

        if (c.dialog) {
            ASSERT_TRUE(test::waitUntil([&] { return openDialogs(kLoadError).size() == 1; }, 15000));
            sim.reset();
            press(openDialogs(kLoadError).first(), "Coba Lagi");
            ASSERT_TRUE(test::waitUntil([&] { return openDialogs(kLoadError).isEmpty(); }));
        } else if (kind == QLatin1String("stall")) {
            // The page keeps loading; the reader sees the bar, not a dialog. Releasing it lets the load end.
            ASSERT_TRUE(test::waitUntil([&] { return browser->progress() < 1.0; }, 5000));
            test::waitUntil([] { return false; }, 1500);
            EXPECT_TRUE(openDialogs(kLoadError).isEmpty());
            sim.reset();
        } else {
            ASSERT_TRUE(loadEnded(endedBeforeTarget, [&](const QString& shown) { return shown != home; }));
            test::waitUntil([] { return false; }, 500);
            EXPECT_TRUE(openDialogs(kLoadError).isEmpty());
        }
        EXPECT_TRUE(log.anyContains(QStringLiteral("handle url: ") + target))
            << "the request passed the rules";
        ASSERT_FALSE(browser.isNull());
        ASSERT_NE(browser->webView(), nullptr) << "online, the view stays";
        // The screen still works: the home page loads again.
        const qsizetype endedBeforeHome = ended.size();
        browser->webView()->load(QUrl(home));
        ASSERT_TRUE(loadEnded(endedBeforeHome, [&](const QString& shown) { return shown == home; }));
        EXPECT_TRUE(openDialogs(kLoadError).isEmpty());
    }
    EXPECT_EQ(sync->starts, 0);
    EXPECT_EQ(sync->clears, 0);
    delete browser.data();
    EXPECT_TRUE(test::waitUntil([&] { return screen.resolver.idle(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
