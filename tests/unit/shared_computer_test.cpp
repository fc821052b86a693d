// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared computers in labs: the policy read from the machine's configuration, the idle watch, and signing the
// reader out between two readers.
#include "app/shell/home_page.h"
#include "app/shell/idle_watch.h"
#include "app/shell/lorevane_app.h"
#include "app/ui/page_stack.h"

#include "core/machine_policy.h"

#include "support/fake_book_sync.h"
#include "support/fake_deep_links.h"
#include "support/fake_host_resolver.h"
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
