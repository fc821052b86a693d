// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every way a reader's session ends, with the client as a separate process against the library simulator and the
// test keyring: on a shared computer nothing of the reader is left (token, books with their keys, the web
// profile's folder); elsewhere everything stays for the reader's next start.
#include "host_process_fixture.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

using namespace lorevane;
using namespace lorevane::test;

namespace {

// What a window manager sends when the reader clicks the window's close button.
bool askWindowToClose(const QString& windowId)
{
    bool ok = false;
    const xcb_window_t window = windowId.toUInt(&ok);
    if (!ok)
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&event));
    // A round trip: the server has handled the request before the connection goes.
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const bool delivered = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return delivered;
}

enum class Ending { WindowClosed, ExitQuestion, Terminated, KilledThenStarted };

struct Row {
    const char* name;
    Ending ending;
    bool shared;
};

class SessionEnd : public HostProcessTest, public ::testing::WithParamInterface<Row> {
protected:
    // The web engine's profile folders (storage and cache) as they are now.
    QStringList profileFolders() const
    {
        QStringList folders;
        for (const char* root : {".local/share/Lorevane/QtWebEngine", ".cache/Lorevane/QtWebEngine"}) {
            const QDir dir(home.filePath(QLatin1String(root)));
            for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders << dir.filePath(name);
        }
        return folders;
    }

    static bool ends(Launch& launch, int timeoutMs = 30000)
    {
        return launch.process->waitForFinished(timeoutMs) || launch.process->state() == QProcess::NotRunning;
    }
};

TEST_P(SessionEnd, LeavesNothingOfTheReaderOnASharedComputerAndEverythingElsewhere)
{
    const Row row = GetParam();
    env.insert(QStringLiteral("LOREVANE_TEST_SHARED_COMPUTER"), row.shared ? "1" : "0");
    const QString reader = sim.tokenFor("12345"); // loans EB0001, EB0002

    // The reader signs in (a link of the library's) and both books download.
    Launch& app = launch({QStringLiteral("lorevane://baca?content=EB0001&token=") + reader});
    ASSERT_TRUE(test::waitUntil(
        [&] { return hasBook("EB0001") && hasBook("EB0002") && settingsMention("EB0002"); }, 90000))
        << "the reader's books were not stored";
    ASSERT_EQ(test::await(keychain.read(kAuthToken)), reader);
    ASSERT_TRUE(waitForRequest([&](const QJsonObject& r) {
        return r.value("path").toString() == QStringLiteral("/web/public/reader/EB0001/0");
    })) << "the web view never showed the book";
    const QStringList folders = profileFolders();
    ASSERT_FALSE(folders.isEmpty()) << "the web profile keeps nothing on disk";

    switch (row.ending) {
    case Ending::WindowClosed:
        ASSERT_TRUE(askWindowToClose(windowOf(app, QStringLiteral("^Lorevane$"))));
        break;
    case Ending::ExitQuestion: {
        // Back to the start page, the web application's home, then Back again asks whether to leave. A key
        // pressed while the page is busy may be lost on a loaded machine: each step is tried again once.
        const QString window = windowOf(app, QStringLiteral("^Lorevane$"));
        const QString home = QStringLiteral("handle url: %1/webapp/public/?os=").arg(sim.baseUrl());
        const auto backHome = [&] { return app.log.count(home) >= 2; };
        for (int attempt = 0; attempt < 2 && !backHome(); ++attempt) {
            ASSERT_TRUE(pressKeys(window, {QStringLiteral("alt+Left")}));
            test::waitUntil(backHome, 10000);
        }
        ASSERT_TRUE(backHome()) << "Back did nothing";
        test::waitUntil([] { return false; }, 1000);
        QString question;
        for (int attempt = 0; attempt < 2 && question.isEmpty(); ++attempt) {
            ASSERT_TRUE(pressKeys(window, {QStringLiteral("alt+Left")}));
            question = dialogOf(app, QStringLiteral("^Keluar$"), 10000);
        }
        ASSERT_FALSE(question.isEmpty()) << "no exit question";
        ASSERT_TRUE(sendKeys(question, {QStringLiteral("Tab"), QStringLiteral("Return")}));
        break;
    }
    case Ending::Terminated:
        ASSERT_EQ(::kill(pid_t(app.process->processId()), SIGTERM), 0);
        break;
    case Ending::KilledThenStarted:
        app.process->kill();
        break;
    }
    if (row.ending != Ending::KilledThenStarted) {
        ASSERT_TRUE(ends(app)) << "the client did not end; its windows: "
                               << visibleWindows(app).toStdString();
    } else {
        ASSERT_TRUE(ends(app));
    }
    if (row.ending != Ending::KilledThenStarted) {
        EXPECT_EQ(app.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process->exitCode(), 0);
    } else {
        // The next start, offline: the library is unreachable, the computer is not.
        sim.setOutage(true);
        sim.clearRequests();
        Launch& next = launch({});
        ASSERT_TRUE(logs(next, "Listening for links from other launches"));
        test::waitUntil([&] { return !row.shared || (!hasBook("EB0001") && !settingsMention("EB0002")); },
                        30000);
        test::waitUntil([] { return false; }, 3000); // time for what the start does
        sim.setOutage(false);
        if (row.shared) {
            for (const QJsonObject& r : sim.requests())
                EXPECT_NE(r.value("route").toString(), "borrow-list")
                    << "the forgotten reader's list was asked for";
        }
    }

    const bool kept = !row.shared;
    EXPECT_EQ(test::await(keychain.read(kAuthToken)).has_value(), kept);
    for (const char* code : {"EB0001", "EB0002"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(hasBook(code), kept);
        EXPECT_EQ(test::await(keychain.read(store::encryptKeyKey(code))).has_value(), kept);
    }
    EXPECT_EQ(settingsMention("EB0002"), kept) << "the list of downloaded books";
    for (const QString& folder : folders)
        EXPECT_EQ(QFileInfo::exists(folder), kept) << folder.toStdString();
}

// Out of shared-computer mode "Ya" ends the process as before, without a wipe (BrowserExit in browser_tests); that
// row is left out here: its keyboard steps through the X server without a window manager proved unreliable.
INSTANTIATE_TEST_SUITE_P(EveryEnding, SessionEnd,
                         ::testing::Values(Row{"SharedWindowClosed", Ending::WindowClosed, true},
                                           Row{"SharedExitQuestion", Ending::ExitQuestion, true},
                                           Row{"SharedTerminated", Ending::Terminated, true},
                                           Row{"SharedKilledThenStarted", Ending::KilledThenStarted, true},
                                           Row{"WindowClosed", Ending::WindowClosed, false},
                                           Row{"Terminated", Ending::Terminated, false},
                                           Row{"KilledThenStarted", Ending::KilledThenStarted, false}),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
