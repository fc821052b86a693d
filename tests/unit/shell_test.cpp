// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The shell: service registration and selection, the home page's address and screen choice, the first build.
#include "app/browser/library_browser.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/shell/lorevane_app.h"
#include "app/shell/service_selection.h"
#include "app/ui/page_stack.h"
#include "core/ports/app_directories.h"
#include "core/ports/platform_services.h"
#include "core/ports/preferences.h"
#include "core/ports/web_view_platform.h"
#include "host/platform_services.h"

#include "support/fake_deep_links.h"
#include "support/fake_host_resolver.h"
#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Drives the shell with fakes: the host's services are selected into an AppContext, a HomePage
// built on such a context chooses browser or bookshelf from a host lookup, and LorevaneApp puts
// the first HomePage on its stack. Lookups finish asynchronously, so the tests run the event loop
// with waitUntil before they judge the screen. The context holds plain pointers to the store and
// the resolver, which must therefore stay alive until the lookups are done.
Config testConfig()
{
    return Config(QStringLiteral("https://lib.example"),
                  QStringLiteral("https://alt.example/web/public/reader/"), QStringLiteral("probe.example"));
}

// Throws when the path is asked for, not when the object is made, so the failure shows up only
// because the selection calls documentsDirectory itself.
class BrokenDirectories : public AppDirectories {
public:
    QString documentsDirectory() override
    {
        throw PlatformException(QStringLiteral("MissingPlatformDirectory"),
                                QStringLiteral("no data location"));
    }
};

TEST(ServiceSelection, AFailingSelectionLogsOneLineAndTheRestStillRun)
{
    QWidget window;
    HostPlatform host(&window);
    const PlatformServices real = host.services();

    // The directories replaced by one that fails, no web view and no preferences store at all.
    BrokenDirectories broken;
    PlatformServices services;
    services.directories = &broken;
    // One working service among the failing ones: its pointer must reach the context although
    // other selections throw.
    services.secureStore = real.secureStore;
    AppContext context{testConfig()};
    test::LogCapture log;
    selectPlatformImplementations(services, context);
    const QStringList lines = log.lines("lorevane.shell");
    // An assertion, because the lines are indexed below. Their order is part of the check: web
    // view, directories, preferences. The speech engine is not set here either, yet it adds no
    // line.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("`lorevane_webview` threw an error: "));
    EXPECT_TRUE(lines[1].startsWith(
        "`lorevane_directories` threw an error: PlatformException(MissingPlatformDirectory"));
    EXPECT_TRUE(lines[2].startsWith("`lorevane_preferences` threw an error: "));
    // A directories object that throws is not handed on; the context keeps a null pointer instead.
    EXPECT_EQ(context.directories, nullptr);
    EXPECT_EQ(context.secureStore, real.secureStore);

    AppContext ok{testConfig()};
    // The same capture still holds the three lines from the first selection.
    log.clear();
    selectPlatformImplementations(real, ok);
    EXPECT_TRUE(log.lines("lorevane.shell").isEmpty());
    EXPECT_NE(ok.webView, nullptr);
    EXPECT_NE(ok.directories, nullptr);
    EXPECT_NE(ok.preferences, nullptr);
    EXPECT_NE(ok.captureGuard, nullptr);
    EXPECT_NE(ok.secureStore, nullptr);
    // Equality alone would also hold if both pointers were null, so the next line rules that out.
    EXPECT_EQ(ok.speech, real.speech);
    EXPECT_NE(ok.speech, nullptr) << "read aloud's engine";
}

class HomePageTest : public ::testing::Test {
protected:
    AppContext context() { return AppContext{testConfig(), &store, nullptr, nullptr, nullptr, &resolver}; }
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
};

TEST_F(HomePageTest, ShowsTheBrowserAtOnceThenFollowsTheProbe)
{
    const AppContext ctx = context();
    // Set before the page exists, because constructing a HomePage already starts its first probe.
    resolver.answer = &test::FakeHostResolver::offline;
    HomePage page(ctx, std::nullopt);
    EXPECT_EQ(page.url(), QStringLiteral("https://lib.example/webapp/public/?os=macos&platform=desktop"));
    ASSERT_NE(page.browser(), nullptr) << "the browser shows while the first probe runs";
    EXPECT_EQ(page.browser()->startUrl(), page.url());
    ASSERT_TRUE(test::waitUntil([&] { return page.bookshelf() != nullptr; }));
    EXPECT_EQ(page.browser(), nullptr);
    EXPECT_FALSE(page.isOnline());

    // Back online through a new requested address: recomposed, probed, browser with the new address.
    resolver.answer = [](const QString&) { return QList<QHostAddress>{QHostAddress("10.1.1.1")}; };
    page.setRequestedUrl(QStringLiteral("https://lib.example/webapp/public/login?key=k"));
    EXPECT_NE(page.bookshelf(), nullptr) << "offline page waits for its own probe";
    ASSERT_TRUE(test::waitUntil([&] { return page.browser() != nullptr; }));
    // Parameters missing from a requested address are appended as platform, then os; the default
    // address above has them the other way round.
    EXPECT_EQ(page.browser()->startUrl(),
              QStringLiteral("https://lib.example/webapp/public/login?key=k&platform=desktop&os=macos"));
}

TEST_F(HomePageTest, SameRequestedUrlAgainDoesNothing)
{
    const AppContext ctx = context();
    HomePage page(ctx, QStringLiteral("https://lib.example/webapp/public/reader/C/0?key=1"));
    // Let the lookups of the first build start before the count is recorded; one that started
    // later would look like a reaction to the repeated address.
    ASSERT_TRUE(test::waitUntil([&] { return resolver.lookups >= 1; }));
    QCoreApplication::processEvents();
    const int lookups = resolver.lookups; // the home page's probe and the browser screen's own
    const QString url = page.url();
    page.setRequestedUrl(QStringLiteral("https://lib.example/webapp/public/reader/C/0?key=1"));
    // Gives a probe started by mistake the chance to show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(resolver.lookups, lookups);
    EXPECT_EQ(page.url(), url);

    // Only the query differs, and that is enough to count as a new address and start another
    // probe.
    page.setRequestedUrl(QStringLiteral("https://lib.example/webapp/public/reader/C/0?key=2"));
    EXPECT_TRUE(test::waitUntil([&] { return resolver.lookups > lookups; }));
    EXPECT_TRUE(page.browser()->startUrl().contains(QStringLiteral("key=2")));
    EXPECT_TRUE(test::waitUntil([&] { return resolver.idle(); })); // no probe outlives this resolver
}

TEST_F(HomePageTest, AProbeErrorKeepsTheScreenAndIsReported)
{
    const AppContext ctx = context();
    resolver.answer = [](const QString&) -> QList<QHostAddress> {
        throw Exception(QStringLiteral("resolver broke"));
    };
    test::LogCapture log;
    HomePage page(ctx, std::nullopt);
    ASSERT_TRUE(
        test::waitUntil([&] { return log.anyContains(QStringLiteral("Uncaught asynchronous error")); }));
    // The browser screen uses the resolver too, so the report is counted only once no lookup is
    // running; a second report would have arrived by then.
    ASSERT_TRUE(test::waitUntil([&] { return resolver.idle(); }));
    EXPECT_EQ(log.lines("lorevane.shell")
                  .count(QStringLiteral("Uncaught asynchronous error: Exception: resolver broke")),
              1);
    // A lookup that throws is not taken for being offline, which would have brought up the
    // bookshelf.
    EXPECT_NE(page.browser(), nullptr);
}

TEST_F(HomePageTest, APageGoneBeforeItsProbeCompletesIsLeftAlone)
{
    const AppContext ctx = context();
    // On the heap, so that it can be destroyed at a chosen moment: no events are processed between
    // the two lines, and the lookup's result is still to come.
    auto* page = new HomePage(ctx, std::nullopt);
    delete page;
    // The count is checked as well, since a resolver that was never asked could also be idle.
    EXPECT_TRUE(test::waitUntil([&] { return resolver.lookups >= 1 && resolver.idle(); }));
    QCoreApplication::processEvents(); // the late result must not touch the deleted page (ASan catches it)
}

TEST(LorevaneAppShell, FirstBuildShowsTheHomePageWithTheDefaultAddress)
{
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
    test::FakeDeepLinks links;
    LorevaneApp app(AppContext{testConfig(), &store, nullptr, nullptr, nullptr, &resolver}, links);
    ASSERT_EQ(app.pageStack()->depth(), 1);
    ASSERT_NE(app.homePage(), nullptr);
    // The default address is composed for url() only; it is not stored as if somebody had
    // requested it.
    EXPECT_EQ(app.homePage()->requestedUrl(), std::nullopt);
    EXPECT_EQ(app.homePage()->url(),
              QStringLiteral("https://lib.example/webapp/public/?os=macos&platform=desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return resolver.idle(); })); // no probe outlives this resolver
}

} // namespace
