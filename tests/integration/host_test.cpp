// The host on the real display: its window, the home page inside it, quitting with the last window, --version.
#include "app/browser/in_app_browser.h"
#include "app/shell/my_app.h"
#include "app/shell/my_home_page.h"
#include "core/build_config.h"
#include "host/main_window.h"
#include "host/single_instance.h"

#include "support/task_helpers.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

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
    EXPECT_TRUE(app->homePage()->browser()->startUrl().endsWith(
        QStringLiteral("/webapp/public/?os=macos&platform=desktop")));

    // Closing the window must end the event loop by itself; the guard only fires when it does not.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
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

namespace {

// A running client and a second launch, as separate processes on the test's display and runtime directory.
class HostProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_LOGGING_RULES", "lorevane.*.debug=true");
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(10000);
        }
    }
    bool firstLogs(const QString& text, int timeoutMs = 30000)
    {
        return test::waitUntil(
            [&] {
                firstLog += QString::fromUtf8(first.readAllStandardError());
                return firstLog.contains(text);
            },
            timeoutMs);
    }

    QTemporaryDir runtime;
    QProcessEnvironment env;
    QProcess first;
    QString firstLog;
};

TEST_F(HostProcesses, ALaunchLinkAndALaterLaunchBothReachTheRunningClient)
{
    const QString binary = qEnvironmentVariable("LOREVANE_HOST_BINARY");
    first.setProcessEnvironment(env);
    first.start(binary, {QStringLiteral("lorevane://baca?content=BK1&token=null")});
    ASSERT_TRUE(firstLogs("Listening for links from other launches")) << firstLog.toStdString();
    ASSERT_TRUE(firstLogs("Deep link opens the sign-in page")) << firstLog.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(binary, {QStringLiteral("lorevane://baca?content=BK2")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("already running"));
    ASSERT_TRUE(firstLogs("Deep link received from another launch")) << firstLog.toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        firstLogs("", 10);
        return firstLog.count("Deep link opens the sign-in page") == 2;
    })) << firstLog.toStdString();
    EXPECT_FALSE(firstLog.contains("BK2")) << "links are never logged";
}

TEST(SingleInstanceSocket, AcceptsOnlyLorevaneLinksWithinTheSizeLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.sock");
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived, [&](const QString& m) { received << m; });

    auto send = [&](const QString& message) {
        // The other launch blocks on its socket, so it runs on its own thread while this loop serves it.
        QFuture<bool> sent = QtConcurrent::run(
            [path, message] { return SingleInstance(path).handToRunningInstance(message); });
        test::waitUntil([&] { return sent.isFinished(); });
        return sent.result();
    };
    EXPECT_TRUE(send("lorevane://baca?content=A"));
    EXPECT_TRUE(send(""));
    send("https://elsewhere.example/");
    send("lorevane://baca?content=" + QString(5000, 'x'));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QStringList({"lorevane://baca?content=A", ""}));

    SingleInstance second(path);
    EXPECT_FALSE(second.listen()) << "one running instance per socket";
}

} // namespace
