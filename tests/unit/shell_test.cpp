// The shell: service selection, the home page's address and screen choice.
#include "app/browser/library_browser.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/shell/idle_watch.h"
#include "app/shell/lorevane_app.h"
#include "app/shell/service_selection.h"
#include "app/ui/page_stack.h"
#include "core/machine_policy.h"
#include "core/ports/app_directories.h"
#include "core/ports/platform_services.h"
#include "core/ports/preferences.h"
#include "core/ports/web_view_platform.h"
#include "host/platform_services.h"

#include "support/fake_book_sync.h"
#include "support/fake_deep_links.h"
#include "support/fake_host_resolver.h"
#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

Config testConfig()
{
    return Config(QStringLiteral("https://lib.example"),
                  QStringLiteral("https://alt.example/web/public/reader/"), QStringLiteral("probe.example"));
}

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
    services.secureStore = real.secureStore;
    AppContext context{testConfig()};
    test::LogCapture log;
    selectPlatformImplementations(services, context);
    const QStringList lines = log.lines("lorevane.shell");
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("`lorevane_webview` threw an error: "));
    EXPECT_TRUE(lines[1].startsWith(
        "`lorevane_directories` threw an error: PlatformException(MissingPlatformDirectory"));
    EXPECT_TRUE(lines[2].startsWith("`lorevane_preferences` threw an error: "));
    EXPECT_EQ(context.directories, nullptr);
    EXPECT_EQ(context.secureStore, real.secureStore);

    AppContext ok{testConfig()};
    log.clear();
    selectPlatformImplementations(real, ok);
    EXPECT_TRUE(log.lines("lorevane.shell").isEmpty());
    EXPECT_NE(ok.webView, nullptr);
    EXPECT_NE(ok.directories, nullptr);
    EXPECT_NE(ok.preferences, nullptr);
    EXPECT_NE(ok.captureGuard, nullptr);
    EXPECT_NE(ok.secureStore, nullptr);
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
    EXPECT_EQ(page.browser()->startUrl(),
              QStringLiteral("https://lib.example/webapp/public/login?key=k&platform=desktop&os=macos"));
}

TEST_F(HomePageTest, SameRequestedUrlAgainDoesNothing)
{
    const AppContext ctx = context();
    HomePage page(ctx, QStringLiteral("https://lib.example/webapp/public/reader/C/0?key=1"));
    ASSERT_TRUE(test::waitUntil([&] { return resolver.lookups >= 1; }));
    QCoreApplication::processEvents();
    const int lookups = resolver.lookups; // the home page's probe and the browser screen's own
    const QString url = page.url();
    page.setRequestedUrl(QStringLiteral("https://lib.example/webapp/public/reader/C/0?key=1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(resolver.lookups, lookups);
    EXPECT_EQ(page.url(), url);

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
    ASSERT_TRUE(test::waitUntil([&] { return resolver.idle(); }));
    EXPECT_EQ(log.lines("lorevane.shell")
                  .count(QStringLiteral("Uncaught asynchronous error: Exception: resolver broke")),
              1);
    EXPECT_NE(page.browser(), nullptr);
}

TEST_F(HomePageTest, APageGoneBeforeItsProbeCompletesIsLeftAlone)
{
    const AppContext ctx = context();
    auto* page = new HomePage(ctx, std::nullopt);
    delete page;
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
    EXPECT_EQ(app.homePage()->requestedUrl(), std::nullopt);
    EXPECT_EQ(app.homePage()->url(),
              QStringLiteral("https://lib.example/webapp/public/?os=macos&platform=desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return resolver.idle(); })); // no probe outlives this resolver
}

} // namespace

namespace {

// IT staff's switch for labs: read from the system's configuration; anything but a clear "true" leaves it off.
TEST(SharedComputer, ThePolicyIsReadFromTheMachinesConfiguration)
{
    struct Case {
        const char* ini;
        bool enabled;
        int idleMinutes;
    } cases[] = {
        {"", false, 0},
        {"[shared_computer]\nenabled=true\n", true, 0},
        {"[shared_computer]\nenabled=true\nidle_minutes=15\n", true, 15},
        {"[shared_computer]\nenabled=TRUE\nidle_minutes= 5 \n", true, 5},
        {"[shared_computer]\nenabled=false\nidle_minutes=15\n", false, 0},
        {"[shared_computer]\nenabled=yes please\n", false, 0},
        {"[shared_computer]\nenabled=true\nidle_minutes=-3\n", true, 0},
        {"[shared_computer]\nenabled=true\nidle_minutes=soon\n", true, 0},
        {"[shared_computer]\nenabled=true\nidle_minutes=999999\n", true, 24 * 60},
    };
    QTemporaryDir dir;
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // A file of its own each time: QSettings caches a file it has read.
        const QString path = dir.filePath(QStringLiteral("system-%1.conf").arg(++serial));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.ini);
        file.close();
        QSettings settings(path, QSettings::IniFormat);
        const SharedComputerPolicy policy = SharedComputerPolicy::fromSettings(settings);
        EXPECT_EQ(policy.enabled, c.enabled);
        EXPECT_EQ(policy.idleMinutes, c.idleMinutes);
    }
}

TEST(SharedComputer, IdleMeansNoInputForTheWholeWait)
{
    int idle = 0;
    QWidget target;
    target.show();
    IdleWatch watch(300, [&] { ++idle; });
    // Input every 100 ms keeps it waiting.
    for (int i = 0; i < 6; ++i) {
        test::waitUntil([] { return false; }, 100);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
    }
    EXPECT_EQ(idle, 0);
    EXPECT_TRUE(test::waitUntil([&] { return idle == 1; }, 2000));
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(idle, 1) << "once per quiet spell";
}

// Between two readers of a lab computer: the token, the books and the web data go, and the shell starts over on
// a new home page, whatever screen was shown.
TEST(SharedComputer, SigningTheReaderOutWipesEverythingAndStartsOver)
{
    test::FakeDeepLinks links;
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
    test::FakeLibrary library;
    store.values["auth_token"] = "tok-1";
    AppContext context{testConfig(), &store, nullptr, nullptr, nullptr, &resolver};
    context.makeBookSync = library.factory();
    int webWipes = 0;
    context.clearWebData = [&webWipes]() -> QCoro::Task<bool> {
        ++webWipes;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    LorevaneApp app(std::move(context), links);
    HomePage* first = app.homePage();
    const readerwipe::Outcome outcome = test::await(app.signOutReader());
    EXPECT_TRUE(outcome.complete());
    EXPECT_FALSE(store.values.contains("auth_token"));
    EXPECT_EQ(library.clears, 1);
    EXPECT_EQ(webWipes, 1);
    EXPECT_NE(app.homePage(), first);
    EXPECT_EQ(app.pageStack()->depth(), 1);
}

} // namespace
