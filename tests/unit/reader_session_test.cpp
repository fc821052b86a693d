// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one owner of the reader's session, and the gate that decides which sign-in and sign-out addresses of the
// library's page may act.
#include "app/browser/sign_in_out_gate.h"
#include "core/ports/preferences.h"
#include "core/services/reader_session.h"
#include "core/store/store_layout.h"
#include "platform/settings_preferences.h"

#include "support/fake_book_sync.h"
#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

class ReaderSessionTest : public ::testing::Test {
protected:
    ReaderSession make(bool shared = false)
    {
        readerwipe::Services services{&store,
                                      &prefs,
                                      library.factory(),
                                      [this]() -> QCoro::Task<bool> {
                                          ++webWipes;
                                          co_return true;
                                      },
                                      {}};
        return ReaderSession(
            services, [](const QString& token) { return token.section('-', 1); }, shared);
    }
    // Answers the switch question with `yes` and counts who was named.
    ReaderSession::SwitchQuestion answer(bool yes)
    {
        return [this, yes](QString incoming) -> QCoro::Task<bool> {
            asked << incoming;
            co_return yes;
        };
    }

    test::MemorySecureStore store;
    test::FakeLibrary library;
    QTemporaryDir dir;
    SettingsPreferences prefs{dir.filePath("prefs.ini")};
    int webWipes = 0;
    QStringList asked;
};

// Whenever the books here are another reader's, with or without their token, the incoming reader is named and
// a no changes nothing; the same reader, or a store that names nobody, is never asked.
TEST_F(ReaderSessionTest, ASwitchOfReadersAsksFirstAndANoChangesNothing)
{
    struct Case {
        const char* what;
        std::optional<QString> stored;
        std::optional<QString> owner;
        QString incoming;
        bool yes;
        QStringList asked;
        ReaderSession::SignIn result;
        int clears;
    };
    using S = ReaderSession::SignIn;
    const QList<Case> cases = {
        {"another reader's token stored, declined", "tok-1", "1", "tok-2", false, {"2"}, S::Declined, 0},
        {"another reader's token stored, agreed", "tok-1", "1", "tok-2", true, {"2"}, S::Switched, 1},
        {"the token went with a 401, the books stayed",
         std::nullopt,
         "1",
         "tok-2",
         false,
         {"2"},
         S::Declined,
         0},
        {"the same reader again", "tok-1", "1", "tok-1", false, {}, S::SameReader, 0},
        {"books stored before owners were recorded",
         "tok-1",
         std::nullopt,
         "tok-2",
         true,
         {"2"},
         S::Switched,
         1},
        {"nobody's books", std::nullopt, std::nullopt, "tok-2", false, {}, S::Adopted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.values.clear();
        if (c.stored)
            store.values["auth_token"] = *c.stored;
        if (c.owner)
            test::await(prefs.setString(store::booksOwnerKey(), *c.owner));
        else
            test::await(prefs.remove(store::booksOwnerKey()));
        library.clears = 0;
        asked.clear();
        ReaderSession session = make();
        EXPECT_EQ(test::await(session.signIn(c.incoming, answer(c.yes))), c.result);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(library.clears, c.clears);
        EXPECT_EQ(store.values.value("auth_token"),
                  c.result == S::Declined ? c.stored.value_or(QString()) : c.incoming);
    }
}

// A sign-out cut short is finished before anyone signs in, and a sign-in waits for a sign-out already running.
TEST_F(ReaderSessionTest, StepsRunOneAtATimeAndASignInFinishesAPendingWipe)
{
    store.values["auth_token"] = "tok-1";
    test::await(prefs.setString(store::wipePendingKey(), "1"));
    ReaderSession session = make();
    EXPECT_EQ(test::await(session.signIn("tok-1", answer(true))), ReaderSession::SignIn::Adopted);
    EXPECT_EQ(library.calls, QStringList{"clear"}) << "the pending wipe went first, even for the same reader";
    EXPECT_EQ(prefs.getString(store::wipePendingKey()), std::nullopt);
    EXPECT_EQ(store.values.value("auth_token"), "tok-1");

    // A sign-out and a sign-in asked for at once: the sign-in reads the store only after the wipe.
    library.calls.clear();
    bool signOutDone = false;
    std::optional<ReaderSession::SignIn> signedIn;
    // Named closures: a coroutine lambda's captures live in the closure, which must outlive it.
    const auto signOut = [&]() -> QCoro::Task<> {
        QCoro::Task<readerwipe::Outcome> wipe = session.signOut();
        co_await std::move(wipe);
        signOutDone = true;
    };
    const auto signIn = [&]() -> QCoro::Task<> {
        QCoro::Task<ReaderSession::SignIn> signing = session.signIn("tok-2", answer(true));
        signedIn = co_await std::move(signing);
        EXPECT_TRUE(signOutDone) << "the sign-in ran inside the sign-out";
    };
    QCoro::Task<> out = signOut();
    QCoro::Task<> in = signIn();
    EXPECT_TRUE(session.busy());
    ASSERT_TRUE(test::waitUntil([&] { return signedIn.has_value(); }));
    EXPECT_EQ(*signedIn, ReaderSession::SignIn::Adopted) << "nobody's books were left to ask about";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(store.values.value("auth_token"), "tok-2");
}

// On a shared computer the start forgets the last session's reader; elsewhere it keeps them.
TEST_F(ReaderSessionTest, TheStartForgetsTheLastReaderOnlyOnASharedComputer)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own computer");
        store.values["auth_token"] = "tok-1";
        library.clears = 0;
        ReaderSession session = make(shared);
        const readerwipe::Outcome outcome = test::await(session.startUp(true));
        EXPECT_TRUE(outcome.complete());
        EXPECT_EQ(store.values.contains("auth_token"), !shared);
        EXPECT_EQ(library.clears, shared ? 1 : 0);
        EXPECT_EQ(webWipes, 0) << "the profile's folders went before the web engine started";
        // A profile folder that could not be removed is the reader's to hear about.
        if (shared) {
            EXPECT_FALSE(test::await(session.startUp(false)).webGone);
        }
    }
}

const Config kConfig(QStringLiteral("https://lib.example"),
                     QStringLiteral("https://alt.example/web/public/reader/"),
                     QStringLiteral("probe.example"));

// Which sign-in and sign-out addresses the page's policy lets through, and what the engine's word on who asked
// (before the navigation, after it, or never, for a service worker's answer) does to them.
TEST(SignInOutGate, LetsThroughOnlyTheLibrarysOwnAsking)
{
    using K = addressrules::NavigationKind;
    const QUrl page(QStringLiteral("https://lib.example/webapp/public/login"));
    const QUrl token(QStringLiteral("https://lib.example/webapp/public/?token=a.b.c"));
    const QUrl logout(QStringLiteral("https://lib.example/webapp/public/logout"));
    const QUrl library(QStringLiteral("https://lib.example"));
    const QUrl foreign(QStringLiteral("https://other.example"));
    test::LogCapture log;

    SignInOutGate gate(kConfig);
    QSignalSpy passed(&gate, &SignInOutGate::passed);

    // The report follows the navigation: a library document passes at once, another site's is refused.
    gate.onNavigation(token, K::Link, true, page);
    EXPECT_EQ(passed.count(), 0) << "waits for the engine's report";
    gate.onRequestLeft(token, library);
    ASSERT_EQ(passed.count(), 1);
    EXPECT_EQ(passed.takeFirst().value(0).toUrl(), token);
    gate.onNavigation(logout, K::Other, true, page);
    gate.onRequestLeft(logout, foreign);
    test::waitUntil([] { return false; }, 1700);
    EXPECT_EQ(passed.count(), 0);
    EXPECT_TRUE(log.anyContains("(asked for by a document of another site)"));

    // A redirect's report comes first.
    gate.onNavigation(QUrl(QStringLiteral("https://lib.example/webapp/public/login")), K::Form, true, page);
    gate.onRequestLeft(token, foreign);
    gate.onNavigation(token, K::Redirect, true, page);
    EXPECT_EQ(passed.count(), 0);

    // A service worker answers: no report ever comes, and the navigation passes once the wait is over.
    gate.onNavigation(logout, K::Link, true, page);
    EXPECT_TRUE(test::waitUntil([&] { return passed.count() == 1; }, 3000));

    // A redirect chain through another site, history and the client's own loads never pass.
    gate.onNavigation(QUrl(QStringLiteral("https://other.example/bounce")), K::Link, true, page);
    gate.onNavigation(token, K::Redirect, true, page);
    gate.onNavigation(token, K::HistoryStep, true, page);
    gate.onNavigation(token, K::Typed, true, page);
    test::waitUntil([] { return false; }, 1700);
    EXPECT_EQ(passed.count(), 1);
    EXPECT_TRUE(log.anyContains("(redirected through another site)"));
}

} // namespace
