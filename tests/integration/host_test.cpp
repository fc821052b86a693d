// The host on the real display: its window, the home page inside it, quitting with the last window, --version.
#include "app/in_app_browser.h"
#include "app/my_app.h"
#include "app/my_home_page.h"
#include "core/build_config.h"
#include "host/main_window.h"

#include "support/task_helpers.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

TEST(Host, ShowsItsWindowWithTheHomePageAndQuitsWithTheLastWindow)
{
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    auto* window = new MainWindow;
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lorevane"));
    EXPECT_EQ(window->size(), QSize(1280, 800)) << "the window keeps its own frame, not the content's size";
    auto* app = qobject_cast<MyApp*>(window->centralWidget());
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->homePage(), nullptr);
    ASSERT_NE(app->homePage()->browser(), nullptr);
    EXPECT_TRUE(app->homePage()->browser()->startUrl().endsWith(QStringLiteral("/webapp/public/?os=macos&platform=desktop")));

    // Closing the window must end the event loop by itself; the guard only fires when it does not.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QApplication::exit(1); });
    guard.start(20000);
    QTimer::singleShot(0, window, &QWidget::close);
    const int status = QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lastClosed.count(), 1);
    delete window;
}

TEST(Host, AnswersVersion)
{
    QProcess p;
    p.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("Lorevane %1").arg(QLatin1String(build::kVersion)));
}

} // namespace
