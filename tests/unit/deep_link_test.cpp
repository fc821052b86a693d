// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Deep links: the channel handler's states, the routing table, and the root application's handling.
#include "app/shell/home_page.h"
#include "app/shell/lorevane_app.h"
#include "core/config.h"
#include "core/deep_link_routing.h"
#include "core/services/deep_link_handler.h"
#include "core/services/reader_wipe.h"
#include "core/store/store_layout.h"
#include "platform/settings_preferences.h"
#include "support/fake_deep_links.h"

#include "support/dialog_helpers.h"
#include "support/fake_book_sync.h"
#include "support/fake_host_resolver.h"
#include "support/log_capture.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Follows a link from its raw text to the address it opens and the state it leaves behind. The
// routing tests call plain functions; the handler tests need the event loop, because their links
// are delivered queued; the application tests run a LorevaneApp on fakes of the library, the
// secure store and the resolver. There a journal records the calls on the books ("start",
// "clear"), while the store and the preferences hold the token and the owner of the books, so a
// test can compare the page chosen with what was wiped or kept.
const Config config(QStringLiteral("https://lib.example"),
                    QStringLiteral("https://alt.example/web/public/reader/"),
                    QStringLiteral("probe.example"));

// Tokens of the form "tok-<user code>" decode to their code; anything else fails like a malformed token.
QString decodeFake(const QString& token)
{
    if (!token.startsWith(QStringLiteral("tok-")))
        throw FormatException(QStringLiteral("Invalid token"));
    // "tok-7" gives "7", the same form in which the owner of the books is kept in the preferences.
    return token.mid(4);
}

// ---- routing, without any screen -------------------------------------------------------------------------------

TEST(DeepLinkRouting, ReadsOnlyLorevaneBacaLinksWithContent)
{
    // Scheme and host match in any letter case, and both %20 and + read as a space. A token of
    // "null" is passed on as text, for the route decision to interpret. Content of "." or ".." is
    // refused: percent-encoding leaves dots as they are, so in the reader's path such a segment
    // would be resolved away and change the address.
    struct {
        const char* link;
        // Unset means the whole link must be refused. An empty string is different: the link is
        // accepted with empty content.
        std::optional<QString> content;
        std::optional<QString> token;
    } cases[] = {
        {"lorevane://baca?content=BK1", "BK1", std::nullopt},
        {"LOREVANE://BACA?content=BK1&token=tok-7", "BK1", "tok-7"},
        {"lorevane://baca?content=&token=null", "", "null"},
        {"lorevane://baca?token=tok-1", std::nullopt, std::nullopt},
        {"lorevane://other?content=BK1", std::nullopt, std::nullopt},
        {"https://baca?content=BK1", std::nullopt, std::nullopt},
        {"lorevane://baca?content=A%20B+C", "A B C", std::nullopt},
        {"lorevane://baca?content=..&token=tok-1", std::nullopt, std::nullopt},
        {"lorevane://baca?content=.", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = readDeepLink(QUrl(QString::fromLatin1(c.link)));
        // Ends the test on a mismatch, since the lines below dereference the expected content.
        ASSERT_EQ(r.has_value(), c.content.has_value()) << c.link;
        if (r) {
            EXPECT_EQ(r->content, *c.content) << c.link;
            EXPECT_EQ(r->token, c.token) << c.link;
        }
    }
}

TEST(DeepLinkRouting, OutcomeTable)
{
    // With nothing stored, any token but "null" leads to the automatic sign-in without being
    // decoded, which is why "garbage" reports no error there. With a token stored, both are
    // decoded: tok-1 against tok-2 gives 1 and 2, so the reader changes. If either cannot be
    // decoded, the route stays with the reader page, so an unreadable token never causes a switch.
    struct {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> linkToken;
        DeepLinkRoute route;
        // A decoding failure is handed back beside the route instead of being thrown, so the
        // caller can log it and still open a page.
        bool decodeError;
    } cases[] = {
        {"nothing stored, no token", std::nullopt, std::nullopt, DeepLinkRoute::SignIn, false},
        {"nothing stored, token null", std::nullopt, "null", DeepLinkRoute::SignIn, false},
        {"nothing stored, a token", std::nullopt, "tok-1", DeepLinkRoute::AutoSignIn, false},
        {"nothing stored, garbage token", std::nullopt, "garbage", DeepLinkRoute::AutoSignIn, false},
        {"other user", "tok-1", "tok-2", DeepLinkRoute::AutoSignIn, false},
        {"same user", "tok-1", "tok-1", DeepLinkRoute::Reader, false},
        {"stored, link without token", "tok-1", std::nullopt, DeepLinkRoute::Reader, true},
        {"stored, link token null", "tok-1", "null", DeepLinkRoute::Reader, true},
        {"stored undecodable", "garbage", "tok-2", DeepLinkRoute::Reader, true},
        {"stored empty", "", "tok-2", DeepLinkRoute::Reader, true},
    };
    for (const auto& c : cases) {
        const auto d = decideDeepLinkRoute(c.stored, {QStringLiteral("C1"), c.linkToken}, decodeFake);
        EXPECT_EQ(d.route, c.route) << c.name;
        EXPECT_EQ(d.decodeError.has_value(), c.decodeError) << c.name;
    }
}

TEST(DeepLinkRouting, AddressesKeepEachLinkValueInItsPlace)
{
    const QString web = QStringLiteral("https://lib.example/webapp/public");
    // The second host's reader address, encoded once because it stands inside a query value.
    const QString alt = QStringLiteral("https%3A%2F%2Falt.example%2Fweb%2Fpublic%2Freader%2F");
    // The sign-in page takes nothing from the link: "x/logout" must leave no trace, and the key is
    // the only parameter.
    EXPECT_EQ(deepLinkAddress(config, DeepLinkRoute::SignIn, {QStringLiteral("x/logout"), std::nullopt}, "K"),
              web + "/login?key=K");
    struct {
        const char* content;
        const char* token;
        const char* readerSegment; // the content as it stands in the reader's path
        // Encoded twice, because the target address is a query value itself. The slash of
        // "x/logout" becomes %2F in the path, and the percent sign of that becomes %25 here, which
        // gives x%252Flogout.
        const char* targetSegment; // the same inside the "targetUrl" value
        const char* tokenValue;
    } cases[] = {
        // Plain codes come out exactly as they went in.
        {"BK-001_a.b", "tok-9", "BK-001_a.b", "BK-001_a.b", "tok-9"},
        {"", "tok-9", "", "", "tok-9"},
        // A sign-out path, a planted token, a replaced target, a fragment: all stay inside the one segment.
        {"x/logout", "tok-9", "x%2Flogout", "x%252Flogout", "tok-9"},
        {"X?token=abc", "tok-9", "X%3Ftoken%3Dabc", "X%253Ftoken%253Dabc", "tok-9"},
        {"X&targetUrl=https://evil", "tok-9", "X%26targetUrl%3Dhttps%3A%2F%2Fevil",
         "X%2526targetUrl%253Dhttps%253A%252F%252Fevil", "tok-9"},
        {"C 1#f", "tok-9", "C%201%23f", "C%25201%2523f", "tok-9"},
        // The token is one query value too.
        {"C1", "tok-9&targetUrl=https://evil", "C1", "C1", "tok-9%26targetUrl%3Dhttps%3A%2F%2Fevil"},
    };
    for (const auto& c : cases) {
        const DeepLinkRequest r{QString::fromUtf8(c.content), QString::fromUtf8(c.token)};
        EXPECT_EQ(deepLinkAddress(config, DeepLinkRoute::Reader, r, "K"),
                  web + "/reader/" + c.readerSegment + "/0?key=K")
            << c.content;
        const QString autoSignIn = deepLinkAddress(config, DeepLinkRoute::AutoSignIn, r, "K");
        EXPECT_EQ(autoSignIn, web + "/autoSignin?key=K&auth_token=" + c.tokenValue + "&targetUrl=" + alt +
                                  c.targetSegment + "%2F0")
            << c.content;
        // Read back as the web application reads it: three parameters, the target on the second host's reader.
        const QUrlQuery query(QUrl(autoSignIn).query(QUrl::FullyEncoded));
        // The three are key, auth_token and targetUrl. An ampersand that escaped from the content
        // or the token would show up as a fourth.
        EXPECT_EQ(query.queryItems().size(), 3) << c.content;
        EXPECT_EQ(query.queryItemValue("auth_token", QUrl::FullyDecoded), QString::fromUtf8(c.token));
        // Decoding takes off the outer layer only, so the target keeps its own encoding and its
        // path must equal the reader segment. With a single layer, the %2F of "x%2Flogout" would
        // already be a real slash at this point.
        const QUrl target(query.queryItemValue("targetUrl", QUrl::FullyDecoded));
        EXPECT_EQ(target.host(), "alt.example") << c.content;
        EXPECT_EQ(target.path(QUrl::FullyEncoded),
                  QStringLiteral("/web/public/reader/") + c.readerSegment + "/0")
            << c.content;
    }
}

// ---- the handler ----------------------------------------------------------------------------------------------

struct HandlerFixture {
    test::FakeDeepLinks host;
    QList<QUrl> received;

    // Listens as the root application does: queued, so each link arrives in a later turn of the event loop.
    void collect(DeepLinkHandler& handler)
    {
        // The handler is sender and context at once, so the connection ends with it. The lambda
        // writes to this fixture, which therefore has to outlive the handler; the tests ensure
        // that by declaring the fixture first.
        QObject::connect(
            &handler, &DeepLinkHandler::linkReceived, &handler, [this](const QUrl& u) { received << u; },
            Qt::QueuedConnection);
    }
};

TEST(DeepLinkHandler, PublishesTheInitialLinkAndLaterOnes)
{
    HandlerFixture f;
    f.host.initial = QStringLiteral("lorevane://baca?content=A");
    DeepLinkHandler handler(f.host);
    // Connected only after the constructor has returned, and the initial link is still expected.
    // The handler therefore must not publish it while it is being constructed, when nobody can
    // listen yet.
    f.collect(handler);
    ASSERT_TRUE(test::waitUntil([&] { return handler.state() == DeepLinkHandler::State::Listening; }));
    ASSERT_TRUE(test::waitUntil([&] { return f.received.size() == 1; }));

    f.host.send("lorevane://baca?content=B");
    f.host.send("lorevane://baca?content=B");
    ASSERT_TRUE(test::waitUntil([&] { return f.received.size() == 3; }));
    EXPECT_EQ(f.received[1], f.received[2]) << "the same link twice is published twice";
    // One more turn, so that a surplus delivery still waiting in the queue would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.received.size(), 3);
}

TEST(DeepLinkHandler, InitialLinks)
{
    struct {
        const char* name;
        std::optional<QString> initial;
        // Null means that nothing at all may be logged: starting without a link is no error.
        const char* logPrefix;
    } cases[] = {
        {"none", std::nullopt, nullptr},
        {"unparseable", QStringLiteral("lorevane://baca?content=%zz token=tok-SECRET"),
         "Error parsing deep link: "},
    };
    for (const auto& c : cases) {
        HandlerFixture f;
        f.host.initial = c.initial;
        // Capturing starts before the handler exists, so lines logged during its construction
        // count too.
        test::LogCapture log;
        DeepLinkHandler handler(f.host);
        f.collect(handler);
        ASSERT_TRUE(test::waitUntil([&] { return handler.state() == DeepLinkHandler::State::Listening; }))
            << c.name;
        // Delivery is queued, so a link published by mistake would only show after another turn.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.received.isEmpty()) << c.name;
        const QStringList lines = log.lines("lorevane.deeplink");
        if (c.logPrefix) {
            ASSERT_EQ(lines.size(), 1) << c.name;
            EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.logPrefix))) << lines[0].toStdString();
            EXPECT_FALSE(lines[0].contains(QStringLiteral("SECRET"))) << "a log line never repeats the link";
        } else {
            EXPECT_TRUE(lines.isEmpty()) << c.name;
        }
    }
}

TEST(DeepLinkHandler, LinksWithoutListenersAreLostAndAfterDisposeAreLogged)
{
    HandlerFixture f;
    DeepLinkHandler handler(f.host);
    ASSERT_TRUE(test::waitUntil([&] { return handler.state() == DeepLinkHandler::State::Listening; }));
    // Sent while nothing is connected. Signals are not stored, so the listener added on the next
    // line must not get this link later.
    f.host.send("lorevane://baca?content=early");
    f.collect(handler);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.received.isEmpty());

    test::LogCapture log;
    // The host can go on sending after this. Such a link must reach no listener, but it leaves one
    // log line instead of vanishing silently.
    handler.dispose();
    f.host.send("lorevane://baca?content=late");
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.received.isEmpty());
    ASSERT_EQ(log.lines("lorevane.deeplink").size(), 1);
    EXPECT_TRUE(log.lines("lorevane.deeplink")[0].startsWith("Error parsing deep link: "));
}

// ---- the root application ---------------------------------------------------------------------------------------

QCoro::Task<bool> countWebWipe(int& wipes)
{
    // Counted before the first suspension, so a wipe shows as soon as it begins. The coroutine
    // keeps a reference to the counter, which must outlive it; the caller passes a fixture member.
    ++wipes;
    co_await test::later(0);
    co_return true;
}

// Builds the root application on fakes that belong to the fixture. The application gets pointers
// to them, so a test must let it go before the fixture ends; holding it in a local variable does
// that. Tokens, preferences and the journal outlast one application, which lets a test start a
// second one on what the first left behind.
class RootAppTest : public ::testing::Test {
protected:
    std::unique_ptr<LorevaneApp> start(std::optional<QString> initialLink = std::nullopt)
    {
        host.initial = initialLink;
        AppContext ctx{config, &store, &prefs, nullptr, nullptr, &resolver};
        ctx.makeBookSync = journal->factory();
        ctx.decodeUserCode = decodeFake;
        ctx.clearWebData = [this]() -> QCoro::Task<bool> { return countWebWipe(webWipes); };
        // The library accepts the tokens it issued ("tok-" + user code) and refuses forged ones, after a while.
        ctx.checkToken = [this](QString token) -> QCoro::Task<> {
            // Recorded before the wait, so a check still in progress is already listed. The token
            // is a by-value parameter because it is read again after the suspension, when a
            // reference could be dangling.
            checked << token;
            co_await test::later(checkDelayMs);
            if (token.contains(u"forged"))
                throw Exception(QStringLiteral("The request returned status 401"));
        };
        auto root = std::make_unique<LorevaneApp>(std::move(ctx), host);
        // The application listens from its first turn of the event loop on.
        QCoreApplication::processEvents();
        return root;
    }
    // Starts and lets the start-up (the sweep or the run, and its reads) finish, then forgets what it did.
    std::unique_ptr<LorevaneApp> startSettled()
    {
        auto root = start();
        // The result is ignored on purpose: with no token stored, start-up touches no books, and
        // the wait just runs out.
        test::waitUntil([&] { return !journal->calls.isEmpty(); }, 3000);
        // The condition is never met, so this is a plain pause during which the event loop keeps
        // running.
        test::waitUntil([] { return false; }, 50);
        // From here on the journal and the operation count show only what the test's own links
        // cause.
        journal->calls.clear();
        store.operations = 0;
        return root;
    }
    // Sends one link and returns the address the application chose, or an empty string if it
    // reported none in time. The connection is cut before returning because its lambda writes to a
    // local variable.
    QString open(LorevaneApp& root, const QString& link)
    {
        QString chosen;
        auto c =
            QObject::connect(&root, &LorevaneApp::deepLinkHandled, [&](const QString& a) { chosen = a; });
        host.send(link);
        test::waitUntil([&] { return !chosen.isEmpty(); }, 3000);
        QObject::disconnect(c);
        return chosen;
    }

    test::FakeDeepLinks host;
    test::MemorySecureStore store;
    test::FakeHostResolver resolver;
    std::shared_ptr<test::FakeLibrary> journal = std::make_shared<test::FakeLibrary>();
    QStringList checked;
    // Read anew at each check, so a test can raise it after start-up to hold a link in the middle
    // of its check.
    int checkDelayMs = 0;
    int webWipes = 0;
    // Must stay above prefs, whose initialiser uses this path. The reverse order of destruction
    // also keeps the directory until prefs is gone.
    QTemporaryDir prefsDir;
    SettingsPreferences prefs{prefsDir.filePath("prefs.ini")};
};

TEST_F(RootAppTest, StartUpSynchronisesWithANonEmptyTokenAndWipesNothingWithout)
{
    // An empty token counts as none: only the third value may start a run, and neither of the
    // others may lead to a "clear".
    for (const std::optional<QString>& token :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("tok-1")}) {
        journal->calls.clear();
        store.values.clear();
        if (token)
            store.values["auth_token"] = *token;
        auto root = start();
        // For the first two values this wait is meant to run out; it gives an unwanted wipe or run
        // time to appear in the journal.
        test::waitUntil([&] { return !journal->calls.isEmpty(); }, 300);
        // A sign-in that expired (the token went with a 401) keeps the reader's books readable offline.
        EXPECT_EQ(journal->calls, token && !token->isEmpty() ? QStringList{"start"} : QStringList{});
        EXPECT_EQ(root->homePage()->requestedUrl(), std::nullopt);
    }
}

TEST_F(RootAppTest, AnUnavailableCredentialStoreIsToldOnTheScreen)
{
    store.unavailable = true;
    auto root = start();
    const QString text = QStringLiteral("Data masuk tidak dapat disimpan: layanan penyimpanan kunci (Secret "
                                        "Service) tidak tersedia di perangkat ini.");
    ASSERT_TRUE(test::waitUntil([&] {
        const auto labels = root->findChildren<QLabel*>(QStringLiteral("notice"));
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    }));
    // A store that cannot be read is not a sign-out, so the books are neither wiped nor
    // synchronised.
    EXPECT_TRUE(journal->calls.isEmpty());
}

// Whatever the reader looks at, a book the run could not store is named; the books it stored are not.
TEST_F(RootAppTest, ABookARunCouldNotStoreIsNamedInANotice)
{
    store.values["auth_token"] = "tok-1";
    const auto loan = [](const char* code, const char* title) {
        BorrowItem item;
        item.contentCode = QLatin1String(code);
        item.title = QLatin1String(title);
        return item;
    };
    journal->toFetch = {loan("X1", "Buku Satu"), loan("X2", "Buku Dua")};
    journal->failing = {QStringLiteral("X2")};
    auto root = start();
    // Waits for the end of the run, not its start, so that the failure of X2 is already known when
    // the notices are read.
    ASSERT_TRUE(test::waitUntil([&] { return journal->finishes == 1; }));
    QStringList notices;
    for (const QLabel* label : root->findChildren<QLabel*>(QStringLiteral("notice")))
        notices << label->text();
    // Comparing the whole list also rules out a notice for the stored book. The book is named by
    // its title, not by its code X2.
    EXPECT_EQ(notices, QStringList{"Gagal mengunduh: Buku Dua"});
}

// A sign-out cut short (killed, or the keyring refused the token) is finished before anything else runs.
TEST_F(RootAppTest, ASignOutCutShortIsFinishedAtStart)
{
    store.values["auth_token"] = "tok-1";
    // The mark next to a token that is still stored is the state an interrupted sign-out leaves
    // behind.
    test::await(prefs.setString(store::wipePendingKey(), "1"));
    auto root = start();
    ASSERT_TRUE(test::waitUntil([&] { return !journal->calls.isEmpty(); }));
    // A run would only follow the wipe, so the journal needs this extra time before "clear" alone
    // proves that none was started.
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(journal->calls, QStringList{"clear"}) << "wiped, and no run for the reader who signed out";
    EXPECT_EQ(webWipes, 1) << "the web data goes too";
    EXPECT_FALSE(store.values.contains("auth_token"));
    // The mark has to go once the wipe is complete, or the next start would wipe the books again.
    EXPECT_EQ(prefs.getString(store::wipePendingKey()), std::nullopt);
}

TEST_F(RootAppTest, AnInitialLinkReachesTheRouting)
{
    auto root = start(QStringLiteral("lorevane://baca?content=BK1"));
    ASSERT_TRUE(test::waitUntil([&] { return root->deepLinkUrl().has_value(); }));
    // Nothing is stored and the link has no token, which makes this the sign-in route, so BK1 does
    // not appear in the address.
    EXPECT_TRUE(root->deepLinkUrl()->startsWith("https://lib.example/webapp/public/login?key="));
    EXPECT_TRUE(root->homePage()->url().startsWith("https://lib.example/webapp/public/login?key="));
}

TEST_F(RootAppTest, TheSameSignInLinkTwiceSignsInThenOpensTheReader)
{
    auto root = startSettled();
    const QString first = open(*root, "lorevane://baca?content=BK1&token=tok-7");
    // The key must be a random (version 4) UUID: its third group starts with 4 and its fourth with
    // 8, 9, a or b. It is captured for comparison with the key of the second link.
    const QRegularExpression autoSignin(
        "^https://lib\\.example/webapp/public/"
        "autoSignin\\?key=([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
        "[0-9a-f]{12})&auth_token=tok-7&targetUrl=https%3A%2F%2Falt\\.example%2Fweb%2Fpublic%2Freader%2FBK1%"
        "2F0$");
    const auto m = autoSignin.match(first);
    ASSERT_TRUE(m.hasMatch()) << first.toStdString();
    EXPECT_EQ(store.values.value("auth_token"), "tok-7");
    EXPECT_EQ(prefs.getString(store::booksOwnerKey()), "7") << "the books are now this reader's";
    EXPECT_EQ(journal->calls, QStringList({"start"})) << "books of nobody known are this reader's";
    EXPECT_EQ(checked, QStringList{"tok-7"});

    // The first link stored tok-7, so both tokens now decode to 7 and the route changes from
    // sign-in to reader.
    const QString second = open(*root, "lorevane://baca?content=BK1&token=tok-7");
    EXPECT_TRUE(second.startsWith("https://lib.example/webapp/public/reader/BK1/0?key="))
        << second.toStdString();
    EXPECT_FALSE(second.contains(m.captured(1))) << "every link gets a new key";
    EXPECT_EQ(journal->calls, QStringList({"start"})) << "nothing wiped for the same reader";
}

// Books belong to their reader: a link for another reader wipes them first, once the reader agreed, also when the
// previous reader's sign-in expired (a 401) and only their books are left; one for the same reader keeps them.
TEST_F(RootAppTest, ALinkWipesOnlyAnotherReadersBooks)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QString link;
        bool asked;
        QStringList calls;
    };
    const QList<Case> cases = {
        {"expired sign-in, same reader", std::nullopt, "tok-1", false, {"start"}},
        {"expired sign-in, another reader", std::nullopt, "tok-2", true, {"clear", "start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        if (c.stored)
            store.values["auth_token"] = *c.stored;
        // The store and the preferences carry over between rounds, so the owner is set back to 1.
        // With no token stored, this entry alone tells whose books they are: tok-1 matches it,
        // tok-2 does not.
        test::await(prefs.setString(store::booksOwnerKey(), "1"));
        auto root = startSettled();
        int questions = 0;
        QTimer answering;
        // open() does not return before the link is handled, so the question has to be answered
        // from a timer while it waits. Counting the answers also catches a question asked twice.
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (QDialog* dialog = test::openDialogs("Pembaca lain").value(0)) {
                ++questions;
                test::dialogButton(dialog, "Ya")->click();
            }
        });
        answering.start(20);
        open(*root, "lorevane://baca?content=A&token=" + c.link);
        EXPECT_EQ(questions, c.asked ? 1 : 0);
        EXPECT_EQ(journal->calls, c.calls);
        EXPECT_EQ(store.values.value("auth_token"), c.link);
        // The owner is the decoded user code: "tok-2" leaves "2".
        EXPECT_EQ(prefs.getString(store::booksOwnerKey()), c.link.mid(4));
    }
}

// Switching readers wipes the books on this computer: the signed-in reader is asked first.
TEST_F(RootAppTest, ALinkForAnotherReaderAsksBeforeItSwitches)
{
    store.values["auth_token"] = "tok-1";
    test::await(prefs.setString(store::booksOwnerKey(), "1"));
    auto root = startSettled();
    // Sends the same link, presses the given button and returns the address that was opened, or an
    // empty string if none was.
    const auto answer = [&](const char* button) {
        QString chosen;
        auto c = QObject::connect(root.get(), &LorevaneApp::deepLinkHandled,
                                  [&](const QString& a) { chosen = a; });
        host.send("lorevane://baca?content=A&token=tok-2");
        // ASSERT_TRUE cannot stand here, as it returns without a value and this lambda returns a
        // string. The null check below takes over its part.
        EXPECT_TRUE(test::waitUntil([] { return test::openDialogs("Pembaca lain").size() == 1; }));
        QDialog* dialog = test::openDialogs("Pembaca lain").value(0);
        if (!dialog)
            return chosen;
        bool asked = false;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            asked |= l->text() ==
                     "Masuk sebagai pembaca lain (2)? Buku yang tersimpan di perangkat ini akan dihapus.";
        EXPECT_TRUE(asked);
        test::dialogButton(dialog, button)->click();
        // After "Batal" no address is expected, so this wait runs out and its result is not
        // checked.
        test::waitUntil([&] { return !chosen.isEmpty(); }, 500);
        QObject::disconnect(c);
        return chosen;
    };

    // Refusing comes first because it must leave everything as it was: the second call can then
    // send the same link and has to be asked again.
    EXPECT_EQ(answer("Batal"), QString()) << "nothing opens";
    EXPECT_EQ(store.values.value("auth_token"), "tok-1");
    EXPECT_TRUE(journal->calls.isEmpty()) << "nothing wiped";

    EXPECT_TRUE(answer("Ya").contains("/autoSignin?"));
    EXPECT_EQ(store.values.value("auth_token"), "tok-2");
    EXPECT_EQ(journal->calls, QStringList({"clear", "start"}));
    EXPECT_EQ(prefs.getString(store::booksOwnerKey()), "2");
}

TEST_F(RootAppTest, LinksThatAreNotForUsTouchNothing)
{
    auto root = startSettled();
    for (const char* link :
         {"lorevane://baca?token=tok-1", "lorevane://lihat?content=A", "https://x/?content=A"})
        host.send(QString::fromLatin1(link));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Zero operations means that the stored token was not even read: a link without content, with
    // another host or with another scheme is dropped before that.
    EXPECT_EQ(store.operations, 0);
    EXPECT_EQ(root->deepLinkUrl(), std::nullopt);
}

TEST_F(RootAppTest, AStoredTokenAndALinkWithoutOneOpenTheReaderAndLogOnce)
{
    store.values["auth_token"] = "tok-1";
    auto root = startSettled();
    test::LogCapture log;
    const QString chosen = open(*root, "lorevane://baca?content=");
    // Empty content keeps its place as an empty segment, hence the two slashes before the 0.
    EXPECT_TRUE(chosen.startsWith("https://lib.example/webapp/public/reader//0?key="))
        << chosen.toStdString();
    // The link has no token to decode, which is logged once, and the reader page opens all the
    // same.
    const QStringList lines = log.lines("lorevane.deeplink");
    EXPECT_EQ(lines, QStringList({"Error decoding tokens: FormatException: Invalid token",
                                  "Deep link opens the reader page"}));
}

// The client cannot check a token's signature: a link that would switch readers wipes nothing until the
// library has accepted its token.
TEST_F(RootAppTest, AForgedSignInLinkKeepsTheReaderAndTheirBooks)
{
    store.values["auth_token"] = "tok-1";
    auto root = start();
    // The run of the signed-in reader is waited for and left in the journal, so the same single
    // "start" afterwards proves that the link added neither a wipe nor a second run.
    ASSERT_TRUE(test::waitUntil([&] { return journal->calls == QStringList{"start"}; }));
    test::LogCapture log;
    // The refusal concerns only what is kept on this computer: the sign-in page still opens, while
    // token and books stay with reader 1.
    const QString chosen = open(*root, "lorevane://baca?content=A&token=tok-forged");
    EXPECT_TRUE(chosen.startsWith("https://lib.example/webapp/public/autoSignin?key="))
        << "navigation as before";
    EXPECT_EQ(store.values.value("auth_token"), "tok-1");
    EXPECT_EQ(journal->calls, QStringList{"start"}) << "no wipe, no run";
    EXPECT_TRUE(log.anyContains("Deep link sign-in refused by the library: "));
    EXPECT_FALSE(log.anyContains("tok-forged"));
    auto* notice = root->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith("Tautan masuk tidak diterima oleh perpustakaan."));
}

TEST_F(RootAppTest, LinksAreHandledOneAtATime)
{
    auto root = startSettled();
    // Raised only now, to keep the first link waiting for its check while the second one arrives.
    checkDelayMs = 100;
    QStringList chosen;
    QObject::connect(root.get(), &LorevaneApp::deepLinkHandled, [&](const QString& a) { chosen << a; });
    // The second arrives while the library is still asked about the first: it must see the token the first
    // stores, so the same reader is signed in once.
    host.send("lorevane://baca?content=A&token=tok-7");
    host.send("lorevane://baca?content=B&token=tok-7");
    ASSERT_TRUE(test::waitUntil([&] { return chosen.size() == 2; }));
    // The first link finds no token, signs in and stores tok-7. The second is routed only after
    // that, so it finds its own reader signed in and opens book B without another run.
    EXPECT_TRUE(chosen[0].contains("/autoSignin?")) << chosen[0].toStdString();
    EXPECT_TRUE(chosen[1].contains("/reader/B/0?")) << chosen[1].toStdString();
    EXPECT_EQ(journal->calls, QStringList({"start"}));
}

TEST_F(RootAppTest, AFailedTokenWriteAfterTheWipeStopsTheLink)
{
    test::await(prefs.setString(store::booksOwnerKey(), "1"));
    auto root = startSettled();
    // Switched on after start-up, so that the token write caused by the link is the one that
    // fails.
    store.failWrites = true;
    test::LogCapture log;
    // The books here are reader 1's: the reader agrees to the switch.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [] {
        if (QDialog* dialog = test::openDialogs("Pembaca lain").value(0))
            test::dialogButton(dialog, "Ya")->click();
    });
    answering.start(20);
    // Sent directly and not through open(), which would wait for an address that this link never
    // gets.
    host.send("lorevane://baca?content=A&token=tok-2");
    ASSERT_TRUE(test::waitUntil([&] { return log.anyContains("Uncaught asynchronous error"); }));
    EXPECT_FALSE(log.anyContains("tok-2")) << "no token in the report";
    // The wipe comes before the token write, so a failure in between cannot leave reader 1's books
    // under reader 2's token.
    EXPECT_EQ(journal->calls, QStringList{"clear"}) << "the books stay wiped and no run starts";
    EXPECT_EQ(root->deepLinkUrl(), std::nullopt);
}

} // namespace
