// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host on the real display: its window, the home page inside it, quitting with the last window, --version;
// one running client per user, reached over the test's session bus or the runtime directory's socket.
#include "app/browser/library_browser.h"
#include "app/shell/home_page.h"
#include "app/shell/lorevane_app.h"
#include "core/build_config.h"
#include "core/store/store_layout.h"
#include "host/application_bus.h"
#include "host/launch_arguments.h"
#include "host/main_window.h"
#include "host/peer_credentials.h"
#include "host/single_instance.h"
#include "platform/keychain_secure_store.h"

#include "support/task_helpers.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lorevane;

namespace {

// Closes the window and runs the event loop, which closing must end by itself: its exit status, or -1 when it
// was still running after 30 s.
int closeAndRunToTheEnd(QWidget* window)
{
    // The guard turns a window that does not end the loop into a failed check instead of a hung
    // test run. It is a local, so it stops when this function returns and cannot end the loop of a
    // later test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(-1); });
    guard.start(30000);
    // The close is queued because the loop is not running yet: a quit requested before exec()
    // starts would be lost, and the loop would then run until the guard fires. With the window as
    // context object, the call is dropped if the window is gone first.
    QTimer::singleShot(0, window, &QWidget::close);
    // An ordinary quit gives 0, the guard gives -1, so callers compare with 0 to learn that
    // closing was enough.
    return QApplication::exec();
}

TEST(Host, ShowsItsWindowWithTheHomePageAndQuitsWithTheLastWindow)
{
    // A precondition of the check at the end: with this property off, closing the window would not
    // quit the loop and only the guard would end it.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The test owns the window and still uses the pointer after the loop has ended, so closing
    // must not delete it.
    auto* window = new MainWindow;
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lorevane"));
    EXPECT_EQ(window->size(), QSize(1280, 800)) << "the window keeps its own frame, not the content's size";
    // The cast gives null for a central widget of another type. These are ASSERTs because each
    // pointer is dereferenced by the lines after it.
    auto* app = qobject_cast<LorevaneApp*>(window->centralWidget());
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->homePage(), nullptr);
    ASSERT_NE(app->homePage()->browser(), nullptr);
    // Only the path and query are compared, which keeps the check independent of the library
    // origin the build is configured with.
    EXPECT_TRUE(app->homePage()->browser()->startUrl().endsWith(
        QStringLiteral("/webapp/public/?os=macos&platform=desktop")));

    EXPECT_EQ(closeAndRunToTheEnd(window), 0);
    EXPECT_EQ(lastClosed.count(), 1);
    delete window;
}

// A lab computer in shared-computer mode: closing the window signs the reader out and wipes what is theirs
// before the application ends.
TEST(Host, OnASharedComputerClosingTheWindowSignsTheReaderOut)
{
    KeychainSecureStore keyring;
    // The token has to be stored before the window is constructed, since it stands for what an
    // earlier session left and the start is expected to remove it.
    test::await(keyring.write(store::authTokenKey(), QStringLiteral("token-of-the-last-session")));
    auto* window = new MainWindow(std::nullopt, Config::fromBuild(), SharedComputerPolicy{true, 0});
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    // The start forgets whoever the last session left behind (it may have crashed).
    ASSERT_TRUE(
        test::waitUntil([&] { return !test::await(keyring.read(store::authTokenKey())).has_value(); }));
    // Written only once the start's own removal has been seen. Any earlier, that removal could
    // take this token too, and the last check would pass without closing having done anything.
    test::await(keyring.write(store::authTokenKey(), QStringLiteral("token-of-this-reader")));

    EXPECT_EQ(closeAndRunToTheEnd(window), 0);
    EXPECT_FALSE(window->isVisible());
    // Read straight after the loop has ended, with no waitUntil around it: the sign-out must be
    // complete by the time the application quits, not merely begun.
    EXPECT_EQ(test::await(keyring.read(store::authTokenKey())), std::nullopt);
    delete window;
}

TEST(Host, AnswersVersion)
{
    QProcess p;
    p.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // The output is trimmed for its line end and must then be the name and version alone, so for a
    // version 1.2.3 exactly "Lorevane 1.2.3".
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("Lorevane %1").arg(QLatin1String(build::kVersion)));
}

} // namespace

namespace {

// The bus name as the test sees it; the launches' connections drop when they end, the name a moment later.
bool busNameHasOwner()
{
    // This asks the bus daemon itself, so it needs a connected session bus, which SetUp asserts
    // before its first use. A failed query converts to false and reads as a free name.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        ApplicationBusService::serviceName());
}

// Owns the application's name and answers nothing: a running client that hangs.
class SilentApplication : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public Q_SLOTS:
    // A delayed reply tells Qt not to answer when the slot returns. As nothing is sent later
    // either, the caller waits until its own timeout. setDelayedReply comes from QDBusContext,
    // hence the second base class.
    void Activate(const QVariantMap&) { setDelayedReply(true); }
    void Open(const QStringList&, const QVariantMap&) { setDelayedReply(true); }
};

// A running client and a second launch, as separate processes on the test's display, session bus and
// runtime directory.
class HostProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test command starts a session bus";
        // The bus is shared by all tests of this program, unlike the runtime directory. A client
        // left on it would own the name, and the process a test starts as the first one would hand
        // over and end.
        ASSERT_TRUE(test::waitUntil([] { return !busNameHasOwner(); })) << "an earlier client still runs";
        env = QProcessEnvironment::systemEnvironment();
        // The single-instance socket lives in this directory, so a private one keeps the test
        // apart from a client running in the user's own session.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // The tests follow the client through its debug messages on stderr; without this rule the
        // texts they wait for could be filtered out.
        env.insert("QT_LOGGING_RULES", "lorevane.*.debug=true");
        // Copied after the two insertions above, so launches with and without a bus share one
        // runtime directory and can meet on its socket.
        noBus = env;
        // An address that cannot be reached, rather than no address: with the variable unset,
        // libdbus may start a bus of its own through the display.
        noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lorevane-no-bus");
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(10000);
        }
        // The daemon drops the name a moment after the process has died. Waiting here gives the
        // next test's SetUp a free name; the result is not checked because SetUp asserts it.
        test::waitUntil([] { return !busNameHasOwner(); });
    }
    bool firstLogs(const QString& text, int timeoutMs = 30000)
    {
        return test::waitUntil(
            [&] {
                // Reading drains the process's buffer, so the text is appended to firstLog. A
                // message that arrives in two pieces is still found, and later checks can count
                // messages over the whole run.
                firstLog += QString::fromUtf8(first.readAllStandardError());
                return firstLog.contains(text);
            },
            timeoutMs);
    }
    // A second launch run to its end, this loop serving whatever it talks to meanwhile.
    struct Ended {
        // Stays -1 when the launch had to be killed, and is also used for a crash, so a test can
        // tell both from an exit code the program chose itself.
        int exitCode = -1;
        QString stderrText;
    };
    static Ended secondLaunch(const QProcessEnvironment& environment, const QString& link)
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"), {link});
        // The launch may be talking to an object or socket served by this very process.
        // QProcess::waitForFinished would block this thread's event loop and with it that peer, so
        // the state is polled while the loop runs.
        if (!test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000)) {
            second.kill();
            second.waitForFinished(5000);
            return {};
        }
        // QProcess's exit code means nothing after a crash, so it is passed on only for a normal
        // exit: a clean 0 stays 0, a launch ended by a signal becomes -1.
        return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1,
                QString::fromUtf8(second.readAllStandardError())};
    }

    // Made anew for each test with the fixture, so no socket file of an earlier test can be found
    // in it.
    QTemporaryDir runtime;
    QProcessEnvironment env;
    QProcessEnvironment noBus;
    QProcess first;
    QString firstLog;
};

TEST_F(HostProcesses, ALaunchLinkAndALaterLaunchBothReachTheRunningClientOverTheBusOrWithoutOne)
{
    for (const bool onBus : {true, false}) {
        SCOPED_TRACE(onBus ? "session bus" : "no bus: the runtime directory's socket");
        const QProcessEnvironment& environment = onBus ? env : noBus;
        // The counts and the absence checks below concern this round's client only; text from the
        // bus round would spoil the socket round.
        firstLog.clear();
        first.setProcessEnvironment(environment);
        // The token parameter holds the word null, and the client is still expected to open the
        // sign-in page rather than an automatic sign-in.
        first.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"),
                    {QStringLiteral("lorevane://baca?content=BK1&token=null")});
        // The second launch must wait for this message. Started earlier, it could find nobody
        // listening and become the running client itself.
        ASSERT_TRUE(firstLogs("Listening for links from other launches")) << firstLog.toStdString();
        // Without a bus there is no keyring either, and a link stops short of any page.
        if (onBus) {
            ASSERT_TRUE(firstLogs("Deep link opens the sign-in page")) << firstLog.toStdString();
        }
        // Shows which route is in use: the name is owned in the bus round and free in the socket
        // round, where the hand-over below therefore cannot have gone through the bus.
        EXPECT_EQ(busNameHasOwner(), onBus);
        EXPECT_EQ(firstLog.contains("No session bus"), !onBus);

        const Ended second = secondLaunch(environment, QStringLiteral("lorevane://baca?content=BK2"));
        EXPECT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
        EXPECT_TRUE(second.stderrText.contains("already running"));
        ASSERT_TRUE(firstLogs("Deep link received from another launch")) << firstLog.toStdString();
        if (onBus) {
            EXPECT_TRUE(test::waitUntil([&] {
                // An empty text is found at once, so this call only drains what has arrived; the
                // outer waitUntil does the waiting.
                firstLogs("", 10);
                // Two in all: one for the link the client was started with and one for the link
                // handed over by the second launch.
                return firstLog.count("Deep link opens the sign-in page") == 2;
            })) << firstLog.toStdString();
        }
        EXPECT_FALSE(firstLog.contains("BK2")) << "links are never logged";

        first.kill();
        first.waitForFinished(10000);
        // The next round expects the name to be free while its client runs, so the killed client's
        // name must be gone first. After the socket round this holds at once.
        ASSERT_TRUE(test::waitUntil([] { return !busNameHasOwner(); }));
    }
}

// A client started with no session bus at all (no address, and no display for libdbus to start one on) is the
// running client for every later launch: one without a bus reaches it over the socket, and so does one that finds
// the application's name free on a bus.
TEST_F(HostProcesses, AClientWithoutASessionBusTakesTheLinksOfEveryLaterLaunch)
{
    // Based on env, so this client still shares the runtime directory with the launches below and
    // can be reached over its socket.
    QProcessEnvironment unset = env;
    unset.remove("DBUS_SESSION_BUS_ADDRESS");
    unset.remove("DISPLAY");
    // With DISPLAY removed there is no X server to connect to, and the program needs a platform
    // plugin that can start without one.
    unset.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(unset);
    first.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"), {});
    ASSERT_TRUE(firstLogs("Listening for links from other launches")) << firstLog.toStdString();
    EXPECT_TRUE(firstLog.contains("lorevane.host: No session bus")) << firstLog.toStdString();

    const struct {
        const char* what;
        const QProcessEnvironment& environment;
        // A message particular to the way this launch took, so a hand-over by another route would
        // not pass.
        const char* says;
    } launches[] = {
        {"no session bus either", unset, "No session bus"},
        {"the test's session bus", env,
         "A client without this session bus is already running; this launch reached it over the runtime "
         "directory's socket"},
    };
    // firstLog is not cleared between launches, so the expected count grows with them: 1 after the
    // first launch, 2 after the second.
    int handedOver = 0;
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.what);
        const Ended second = secondLaunch(launch.environment, QStringLiteral("lorevane://baca?content=BK4"));
        EXPECT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
        EXPECT_TRUE(second.stderrText.contains("Lorevane is already running; the link was handed to it."))
            << second.stderrText.toStdString();
        EXPECT_TRUE(second.stderrText.contains(QLatin1String(launch.says)))
            << second.stderrText.toStdString();
        ++handedOver;
        EXPECT_TRUE(test::waitUntil([&] {
            firstLogs("", 10);
            return firstLog.count("Deep link received from another launch") == handedOver;
        })) << firstLog.toStdString();
    }
    // The second launch did have a bus, yet it must not leave the application's name owned there
    // once it has handed its link over and ended.
    EXPECT_FALSE(busNameHasOwner());
}

TEST_F(HostProcesses, ABusStartOpensTheDesktopsLinksAndRefusesAnythingElse)
{
    first.setProcessEnvironment(env);
    // Started without a link, so a link message in the log can only come from the calls made
    // below.
    first.start(qEnvironmentVariable("LOREVANE_HOST_BINARY"), {QStringLiteral("--gapplication-service")});
    ASSERT_TRUE(firstLogs("Listening for links from other launches")) << firstLog.toStdString();
    ASSERT_TRUE(busNameHasOwner());

    // The client is a separate process, so the blocking calls on this interface cannot starve it,
    // although this test's event loop stands still during them.
    QDBusInterface app(ApplicationBusService::serviceName(), ApplicationBusService::objectPath(),
                       QStringLiteral("org.freedesktop.Application"), QDBusConnection::sessionBus());
    ASSERT_TRUE(app.isValid()) << app.lastError().message().toStdString();
    const QDBusMessage opened = app.call(
        QStringLiteral("Open"), QStringList{QStringLiteral("lorevane://baca?content=BK7")}, QVariantMap());
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_TRUE(firstLogs("Deep link received from another launch")) << firstLog.toStdString();
    EXPECT_TRUE(firstLogs("Deep link opens the sign-in page")) << firstLog.toStdString();

    // A link of another scheme has to be answered with an error, not silently dropped, so the
    // caller learns that it was not opened.
    const QDBusMessage elsewhere = app.call(
        QStringLiteral("Open"), QStringList{QStringLiteral("https://elsewhere.example/")}, QVariantMap());
    EXPECT_EQ(elsewhere.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    const QDBusMessage action =
        app.call(QStringLiteral("ActivateAction"), QStringLiteral("quit"), QVariantList(), QVariantMap());
    EXPECT_EQ(action.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage activated = app.call(QStringLiteral("Activate"), QVariantMap());
    EXPECT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
    firstLogs("", 1000);
    // One message for the three later calls as well as the first: neither the refused address, the
    // refused action nor the plain activation may count as a received link.
    EXPECT_EQ(firstLog.count("Deep link received from another launch"), 1) << firstLog.toStdString();
    EXPECT_FALSE(firstLog.contains("BK7")) << "links are never logged";
}

TEST_F(HostProcesses, ASecondLaunchFailsWhenTheRunningClientDoesNotAcknowledge)
{
    {
        SCOPED_TRACE("session bus: the name's owner never replies");
        SilentApplication silent;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is registered before the name. The other way round, a launch that sees the
        // name owned could call an object that is not there yet and get an error reply instead of
        // silence.
        ASSERT_TRUE(bus.registerObject(ApplicationBusService::objectPath(), &silent,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(ApplicationBusService::serviceName()));
        const Ended second = secondLaunch(env, QStringLiteral("lorevane://baca?content=BK3"));
        // Undone before the checks, while the object still exists: the name has to be free for the
        // tests that follow, whatever the results.
        bus.unregisterService(ApplicationBusService::serviceName());
        bus.unregisterObject(ApplicationBusService::objectPath());
        EXPECT_NE(second.exitCode, 0);
        // Both checks are needed: not 0 means the hand-over was reported as failed, not -1 means
        // the launch gave up by itself instead of being killed after 30 s or crashing.
        EXPECT_NE(second.exitCode, -1) << "the second launch kept running";
        EXPECT_TRUE(second.stderrText.contains("did not answer")) << second.stderrText.toStdString();
    }
    {
        SCOPED_TRACE("no bus: the socket's listener reads and never acknowledges");
        QLocalServer silent;
        silent.setSocketOptions(QLocalServer::UserAccessOption);
        // This must be the path the program derives from XDG_RUNTIME_DIR. At another path the
        // launch would find nobody listening and run on as the client.
        ASSERT_TRUE(silent.listen(runtime.filePath("lorevane.sock")));
        const Ended second = secondLaunch(noBus, QStringLiteral("lorevane://baca?content=BK3"));
        EXPECT_NE(second.exitCode, 0);
        EXPECT_NE(second.exitCode, -1) << "the second launch kept running";
        EXPECT_TRUE(second.stderrText.contains("did not answer")) << second.stderrText.toStdString();
        // The connection is not taken from the server, so it stays pending and proves that the
        // launch connected, and did not fail for some other reason.
        EXPECT_TRUE(silent.hasPendingConnections()) << "the launch never reached the listener";
    }
}

TEST(SingleInstanceSocket, AcknowledgesOnlyLorevaneLinksWithinTheSizeLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.sock");
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived, [&](const QString& m) { received << m; });

    auto send = [&](const QString& message) {
        // The other launch blocks on its socket, so it runs on its own thread while this loop serves it.
        QFuture<HandOver> sent = QtConcurrent::run(
            [path, message] { return SingleInstance(path).handToRunningInstance(message); });
        // Calling result() straight away would block this thread, and the listener, which needs
        // this thread's event loop, could not answer the launch that is waiting for it.
        test::waitUntil([&] { return sent.isFinished(); });
        return sent.result();
    };
    EXPECT_EQ(send("lorevane://baca?content=A"), HandOver::Acknowledged);
    // An empty message is valid too: it is acknowledged and reaches messageReceived as an empty
    // string.
    EXPECT_EQ(send(""), HandOver::Acknowledged);
    EXPECT_EQ(send("https://elsewhere.example/"), HandOver::Refused);
    // The prefix has 24 characters, so this message has 5024. The scheme is right and the length
    // alone makes it refused.
    EXPECT_EQ(send("lorevane://baca?content=" + QString(5000, 'x')), HandOver::Refused);
    QCoreApplication::processEvents();
    // Exactly the acknowledged messages, in the order sent: a refused one must not reach the
    // receiver either.
    EXPECT_EQ(received, QStringList({"lorevane://baca?content=A", ""}));

    SingleInstance second(path);
    EXPECT_FALSE(second.listen()) << "one running instance per socket";
    // Nobody listening is reported apart from a refusal, so a launch can tell a missing client
    // from one that rejects its link.
    EXPECT_EQ(SingleInstance(dir.filePath("nobody.sock")).handToRunningInstance("lorevane://x"),
              HandOver::NoRunningInstance);
}

TEST(SingleInstanceSocket, LivesOnlyInAPrivateRuntimeDirectory)
{
    QTemporaryDir dir;
    const QString privateDir = dir.filePath("private");
    const QString sharedDir = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(privateDir) && QDir().mkdir(sharedDir));
    ASSERT_TRUE(QFile::setPermissions(privateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Mode 0705: others may list and enter the directory but not write to it, and that is already
    // enough for it to be rejected.
    ASSERT_TRUE(QFile::setPermissions(sharedDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther));
    // The variable belongs to the whole test process, so its value is kept here and put back after
    // the loop.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const struct {
        const char* name;
        QString runtime; // empty: the variable is unset
        QString expected;
    } cases[] = {
        {"private directory", privateDir, privateDir + "/lorevane.sock"},
        {"unset", {}, {}},
        {"open to others", sharedDir, {}},
        {"missing", dir.filePath("missing"), {}},
    };
    for (const auto& c : cases) {
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
        // An expected path of {} means that no socket may be used. This is an EXPECT because a
        // failing ASSERT would leave the test before the variable is restored.
        EXPECT_EQ(SingleInstance::defaultSocketPath(), c.expected) << c.name;
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_FALSE(SingleInstance(QString()).listen()) << "no runtime directory, no socket";
}

TEST(PeerCredentials, TrustOnlyAKnownPeerOfThisUser)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // This process made both ends of the pair, so the kernel reports its own effective user as the
    // peer of either one.
    EXPECT_EQ(socketPeerUid(pair[0]), std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(isOwnUser(socketPeerUid(pair[1])));
    ::close(pair[0]);
    ::close(pair[1]);
    // The query on the closed number fails, and the failure must come back as no user at all
    // rather than as some default id such as 0.
    EXPECT_EQ(socketPeerUid(pair[0]), std::nullopt) << "a closed descriptor has no peer";

    // A fixed id passed as the own user makes the comparisons below independent of the account
    // that runs the tests, root included.
    const uid_t self = 1000;
    EXPECT_TRUE(isOwnUser(self, self));
    EXPECT_FALSE(isOwnUser(uid_t{1001}, self));
    EXPECT_FALSE(isOwnUser(uid_t{0}, self)) << "not even root";
    // A peer whose user could not be found out is treated as a stranger.
    EXPECT_FALSE(isOwnUser(std::nullopt, self));
}

TEST(LaunchArguments, CopiesThemAndWipesEveryLinkFromTheProcesssMemory)
{
    const struct {
        std::vector<std::string> argv;
        // What argv must still hold afterwards. The cases show that a link is recognised in
        // capitals, after a leading blank and without the slashes, and that it may stand between
        // other arguments.
        std::vector<std::string> keptForQt;
    } cases[] = {
        {{"lorevane", "lorevane://baca?content=A&token=SECRET"}, {"lorevane"}},
        {{"lorevane", "-platform", "offscreen", "LOREVANE://baca?token=SECRET", "--version"},
         {"lorevane", "-platform", "offscreen", "--version"}},
        {{"lorevane", " lorevane:mangled?token=SECRET", "--gapplication-service"},
         {"lorevane", "--gapplication-service"}},
        {{"lorevane", "--help"}, {"lorevane", "--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        // One block of NUL-separated strings, as the kernel lays out a process's arguments.
        std::string block;
        for (const std::string& a : c.argv)
            block += a + '\0';
        // The pointers are collected only once the block is complete, since appending to the
        // string could move its memory and leave them dangling.
        std::vector<char*> argv;
        // Each step skips one string and its NUL: "lorevane" has 8 characters, so the second
        // argument starts at offset 9.
        for (std::size_t at = 0; at < block.size(); at += std::strlen(&block[at]) + 1)
            argv.push_back(&block[at]);
        // By the C convention argv[argc] is null; the vector needs this extra entry for the array
        // to look like the one main() receives.
        argv.push_back(nullptr);
        int argc = static_cast<int>(c.argv.size());

        // Changes argc and argv in place: in the first case argc goes from 2 to 1. The returned
        // list is compared with all the original arguments, links included, so the copy must be
        // made before the wipe.
        const QStringList copied = takeLaunchArguments(argc, argv.data());

        QStringList expected;
        for (const std::string& a : c.argv)
            expected << QString::fromStdString(a);
        EXPECT_EQ(copied, expected);
        std::vector<std::string> kept(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(kept, c.keptForQt);
        // The null entry has to move down with argc, or code that walks argv to its end would go
        // on into the old entries.
        EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
        // Searches the whole block, as std::string::find does not stop at NUL characters. Taking
        // the pointer out of argv is not enough: the bytes themselves must be gone.
        EXPECT_EQ(block.find("SECRET"), std::string::npos);
        // In the second and third cases the last argument kept lies behind the link, so a wipe
        // that ran past the link's end would be noticed here.
        EXPECT_NE(block.find(c.keptForQt.back()), std::string::npos)
            << "other arguments are left as they were";
    }
}

} // namespace

#include "host_test.moc"
