// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// LibraryApi against the library simulator over loopback, with the sign-in token in the real keyring.
#include "core/errors.h"
#include "core/http/http_errors.h"
#include "core/services/library_api.h"
#include "core/store/store_layout.h"
#include "platform/keychain_secure_store.h"
#include "support/library_sim.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace lorevane::test {
namespace {

using namespace std::chrono_literals;
using http::BadResponseException;
using http::RequestException;
using Reason = RequestException::Reason;

// Makes a header that was not sent visible: a null or missing entry gives "<absent>", while a
// header sent with an empty value gives an empty string. The tests below depend on that
// difference.
QString field(const QJsonObject& entry, const char* key)
{
    const QJsonValue v = entry.value(QLatin1String(key));
    return v.isNull() || v.isUndefined() ? QStringLiteral("<absent>") : v.toString();
}

// One simulator serves the whole suite, while the store, the log capture and the list of read
// tokens are new for each test. SetUp puts both the simulator and the keyring entry back to a
// known state, so tests do not depend on their order.
class LibraryApiSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sim = new LibrarySim(); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }

    void SetUp() override
    {
        s_sim->resetAll();
        // Keyring entries outlive the process, so a token left by a run that broke off would
        // otherwise sign this test in.
        await(store.remove(store::authTokenKey()));
        // Cleared last, so that TearDown judges only what the test body logs.
        log.clear();
    }

    // No log line of any test may carry a sign-in token or a read token, raw or percent-encoded.
    void TearDown() override
    {
        // Read tokens are issued during a test and cannot be derived here: a test has to append
        // each one it gets to readTokens, or it is not looked for. Sign-in tokens come from the
        // simulator, for each reader it knows.
        QStringList secrets = readTokens;
        for (const QString& code : s_sim->readerCodes())
            secrets << s_sim->tokenFor(code);
        for (const QString& line : log.lines()) {
            for (const QString& secret : std::as_const(secrets)) {
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
                // A token placed in an address may be escaped there, and a search for the raw text
                // alone would miss it.
                EXPECT_FALSE(line.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret))))
                    << line.toStdString();
            }
        }
        await(store.remove(store::authTokenKey()));
    }

    // Each call gives a new client, which has no identity headers until its first request sets
    // them. A test that needs headers to persist must keep using the same instance.
    std::unique_ptr<LibraryApi> service(http::ClientOptions options = {})
    {
        return std::make_unique<LibraryApi>(s_sim->config(), store, options);
    }
    // Writes the keyring entry directly, past the service. It also works after the service was
    // made, because the token is looked up when a request is prepared.
    void signIn(const QString& token) { await(store.write(store::authTokenKey(), token)); }
    // std::nullopt means that there is no entry; a stored empty token comes back as an empty
    // string. Tests use this to tell "removed" from "kept but empty".
    std::optional<QString> storedToken() { return await(store.read(store::authTokenKey())); }

    // Keeps the order of the simulator's log, so index 0 is the oldest request. A followed
    // redirect leaves one entry per hop, which lets a test compare the headers of the hops.
    QList<QJsonObject> requestsOn(const QString& route) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& entry : s_sim->requests()) {
            if (entry.value(QLatin1String("route")).toString() == route)
                out << entry;
        }
        return out;
    }

    // Set only between SetUpTestSuite and TearDownTestSuite; the fixture owns it through the plain
    // pointer.
    static inline LibrarySim* s_sim = nullptr;
    // A service name of its own keeps these entries apart from those under other names in the same
    // keyring.
    KeychainSecureStore store{QStringLiteral("lorevane-api-tests")};
    LogCapture log;
    QStringList readTokens;
};

// Asks for the list twice through one client, because a uuid that was made once and then reused
// would only show in the second request.
TEST_F(LibraryApiSim, ABorrowListWithTheReadersIdentity)
{
    const QString token = s_sim->tokenFor(QStringLiteral("12345"));
    signIn(token);
    auto books = service();

    const BorrowResponse first = await(books->getBorrowList());
    QStringList codes;
    for (const BorrowItem& item : first.data.borrowList)
        codes << item.contentCode;
    // The comparison covers the order of the loans as well as their codes.
    EXPECT_EQ(codes, QStringList({"EB0001", "EB0002"}));
    await(books->getBorrowList());

    const auto sent = requestsOn(QStringLiteral("borrow-list"));
    ASSERT_EQ(sent.size(), 2);
    // A version 4 uuid has a 4 at the start of its third group and 8, 9, a or b at the start of
    // its fourth.
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QJsonObject& entry : sent) {
        // The simulator logs a masked form of the token, so the expected value goes through the
        // same masking.
        EXPECT_EQ(field(entry, "authorization"), LibrarySim::maskedAuthorization(token));
        EXPECT_EQ(field(entry, "uid"), QStringLiteral("12345")) << "a numeric user code in decimal";
        EXPECT_EQ(field(entry, "uid2"), QStringLiteral("12345"));
        EXPECT_TRUE(uuidV4.match(field(entry, "uuid")).hasMatch()) << field(entry, "uuid").toStdString();
    }
    EXPECT_NE(field(sent[0], "uuid"), field(sent[1], "uuid")) << "every operation makes a fresh uuid";

    QList<QByteArray> names;
    for (const auto& header : books->client().baseHeaders())
        names << header.first;
    // Checks the names on the client itself, with their spelling and their order, which the
    // lower-case keys of the log do not show.
    EXPECT_EQ(names, QList<QByteArray>({"Authorization", "uuid", "uid2", "uid"}));
}

// Three stages on one client: no entry, an empty token, then no entry again. Their order matters,
// since the headers set in the second stage are what the third one looks for.
TEST_F(LibraryApiSim, NoTokenSendsNoIdentityAndAnEmptyTokenIsInvalid)
{
    auto books = service();
    // Signed out, fresh instance: none of the four headers; the API refuses, which counts as an unaccepted
    // token.
    const auto unauthorized = expectFailure<Exception>(books->getBorrowList());
    EXPECT_EQ(unauthorized.description(), QStringLiteral("Exception: Unauthorized access"));
    const auto bare = requestsOn(QStringLiteral("borrow-list"));
    // Guards the index below, and shows that the client did send the request without an identity.
    ASSERT_EQ(bare.size(), 1);
    for (const char* header : {"authorization", "uuid", "uid2", "uid"})
        EXPECT_EQ(field(bare[0], header), QStringLiteral("<absent>")) << header;

    // The empty token: "Bearer " and a uuid are set, then decoding fails before any request.
    signIn(QString());
    const auto invalid = expectFailure<FormatException>(books->getBorrowList());
    EXPECT_EQ(invalid.description(), QStringLiteral("FormatException: Invalid token"));
    // Still one request, the one from the first stage: the empty token failed before anything was
    // sent.
    EXPECT_EQ(requestsOn(QStringLiteral("borrow-list")).size(), 1);
    EXPECT_EQ(storedToken(), QString()) << "only a 401 removes the token";

    // The headers stay on the client: with the token gone, the next request still carries them.
    await(store.remove(store::authTokenKey()));
    // The API refuses "Bearer " with a 401, so the failure is again the plain Exception of the
    // first stage.
    expectFailure<Exception>(books->getBorrowList());
    const auto after = requestsOn(QStringLiteral("borrow-list"));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(field(after[1], "authorization"), QStringLiteral("Bearer "));
    EXPECT_NE(field(after[1], "uuid"), QStringLiteral("<absent>"));
    // The uid was never set, because decoding the empty token failed before its user code was
    // known.
    EXPECT_EQ(field(after[1], "uid"), QStringLiteral("<absent>"));
}

// Goes through the failures that keep the token first. The 401 on the borrow list comes last
// because it removes the token that the earlier steps need.
TEST_F(LibraryApiSim, StatusFailuresAndWhoLosesTheToken)
{
    const QString token = s_sim->tokenFor(QStringLiteral("S-0002"));
    signIn(token);
    auto books = service();

    // Set without a count, so this fault stays on until the reset further down.
    s_sim->setFault(QStringLiteral("read-content"), QStringLiteral("status"), 401);
    EXPECT_EQ(expectFailure<BadResponseException>(books->getReadToken(QStringLiteral("EB0003"))).statusCode(),
              401);
    EXPECT_EQ(storedToken(), token) << "a 401 on a read token keeps the token";

    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("status"), 500);
    const auto e500 = expectFailure<BadResponseException>(books->getBorrowList());
    EXPECT_EQ(e500.statusCode(), 500);
    // The error keeps the decoded answer. The variant is checked first, since std::get throws when
    // it holds another type.
    ASSERT_TRUE(std::holds_alternative<Json>(e500.response().body));
    EXPECT_EQ(std::get<Json>(e500.response().body).at("code"), 500);
    EXPECT_EQ(storedToken(), token);

    // Replaces the 500 on the same route. The body is still the valid list; only its content type
    // is wrong, and that is enough to refuse it.
    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("wrong-content-type"));
    expectFailure<FormatException>(books->getBorrowList());
    EXPECT_EQ(storedToken(), token);

    // Not lent to this reader.
    s_sim->reset();
    // This 404 is the simulator's own rule. Without the reset just before, the 401 set on
    // read-content would answer instead.
    EXPECT_EQ(expectFailure<BadResponseException>(books->getReadToken(QStringLiteral("EB0001"))).statusCode(),
              404);

    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("status"), 401);
    const auto unauthorized = expectFailure<Exception>(books->getBorrowList());
    EXPECT_EQ(unauthorized.message(), QStringLiteral("Unauthorized access"));
    // The entry is gone, not merely emptied.
    EXPECT_EQ(storedToken(), std::nullopt);
}

TEST_F(LibraryApiSim, RedirectsAreFollowedFiveTimesAndKeepIdentityOnTheOrigin)
{
    const QString token = s_sim->tokenFor(QStringLiteral("12345"));
    signIn(token);
    auto books = service();

    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("redirect-5"));
    // Five redirects and then the list: the limit is reached but not passed. Reader 12345 has two
    // loans.
    EXPECT_EQ(await(books->getBorrowList()).data.borrowList.size(), 2);
    for (const QJsonObject& hop : requestsOn(QStringLiteral("borrow-list")))
        EXPECT_EQ(field(hop, "uid"), QStringLiteral("12345")) << "same origin: identity on every hop";

    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("redirect-6"));
    // The sixth redirect is one too many, so the client gives up without reaching the list.
    EXPECT_EQ(expectFailure<RequestException>(books->getBorrowList()).reason(), Reason::TooManyRedirects);

    // Another origin gets none of the four headers. Its 401 comes from a server that never saw the token,
    // so the token stays.
    s_sim->clearRequests();
    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("cross-origin-redirect"));
    EXPECT_EQ(expectFailure<BadResponseException>(books->getBorrowList()).statusCode(), 401);
    EXPECT_EQ(storedToken(), token);
    const auto hops = requestsOn(QStringLiteral("borrow-list"));
    // The request and its one redirect. The check also guards the two index accesses below.
    ASSERT_EQ(hops.size(), 2);
    EXPECT_EQ(field(hops[0], "authorization"), LibrarySim::maskedAuthorization(token));
    EXPECT_TRUE(field(hops[1], "host").startsWith(QStringLiteral("localhost:")))
        << field(hops[1], "host").toStdString();
    for (const char* header : {"authorization", "uuid", "uid2", "uid"})
        EXPECT_EQ(field(hops[1], header), QStringLiteral("<absent>")) << header;

    // A cover moved to the other origin still arrives, without the reader's identity.
    s_sim->reset();
    const BorrowItem book = await(books->getBorrowList()).data.borrowList.first();
    s_sim->setFault(QStringLiteral("cover"), QStringLiteral("cross-origin-redirect"));
    const QByteArray cover = await(books->downloadFile(book.cover));
    // FF D8 is the marker that a JPEG starts with.
    EXPECT_TRUE(cover.startsWith("\xFF\xD8")) << "a JPEG";
    const auto coverHops = requestsOn(QStringLiteral("cover"));
    ASSERT_EQ(coverHops.size(), 2);
    EXPECT_EQ(field(coverHops[1], "authorization"), QStringLiteral("<absent>"));
}

// The borrow list names where covers live; only the library's API origin ever sees the reader's identity.
TEST_F(LibraryApiSim, CoversOnOtherHostsGetNoIdentityAndHttpsLibrariesRefuseHttpCovers)
{
    const QString token = s_sim->tokenFor(QStringLiteral("12345"));
    signIn(token);
    auto books = service();
    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("foreign-covers"));
    const BorrowItem book = await(books->getBorrowList()).data.borrowList.first();
    // Without a cover on the other host, the checks below would prove nothing about identity.
    ASSERT_TRUE(book.cover.startsWith(QStringLiteral("http://localhost:"))) << book.cover.toStdString();

    // The download works without the identity headers, since covers do not need them.
    EXPECT_TRUE(await(books->downloadFile(book.cover)).startsWith("\xFF\xD8"));
    const auto covers = requestsOn(QStringLiteral("cover"));
    ASSERT_EQ(covers.size(), 1);
    EXPECT_TRUE(field(covers[0], "host").startsWith(QStringLiteral("localhost:")));
    for (const char* header : {"authorization", "uuid", "uid2", "uid"})
        EXPECT_EQ(field(covers[0], header), QStringLiteral("<absent>")) << header;

    // A library on https: an http cover is refused before anything is sent.
    s_sim->clearRequests();
    // Nothing has to listen at this https address: the cover is refused before any connection is
    // made.
    const Config https(QStringLiteral("https://127.0.0.1:9"), s_sim->config().altReaderBaseUrl(),
                       QStringLiteral("localhost"));
    LibraryApi secure(https, store);
    // No redirect takes place here; going from an https library to an http address is reported
    // with the same reason as a refused redirect.
    EXPECT_EQ(expectFailure<RequestException>(secure.downloadFile(s_sim->baseUrl() + "/covers/EB0001.jpg"))
                  .reason(),
              Reason::RefusedRedirect);
    // The log was cleared above, so an empty list means that the request never reached the
    // simulator.
    EXPECT_TRUE(requestsOn(QStringLiteral("cover")).isEmpty());
}

// A token a link brings is asked about with its own identity, and nothing stored changes either way.
TEST_F(LibraryApiSim, ATokenIsCheckedWithoutTouchingTheStoredOne)
{
    const QString stored = s_sim->tokenFor(QStringLiteral("12345"));
    signIn(stored);
    auto books = service();
    // The last reader differs from the signed-in one, so the log can show whose token was sent.
    const QString other = s_sim->tokenFor(s_sim->readerCodes().last());
    // A return without an exception is the acceptance.
    await(books->checkToken(other));
    const auto asked = requestsOn(QStringLiteral("borrow-list"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(field(asked[0], "authorization"), LibrarySim::maskedAuthorization(other));

    // A forged token (right shape, wrong signature) is refused by the library: the stored token stays.
    QString forged = other;
    // Only the last four characters change: length, header and payload stay, so the token still
    // names a known reader and fails on its signature alone.
    forged.chop(4);
    forged += QStringLiteral("AAAA");
    // Unlike a 401 on getBorrowList, this one says nothing about the stored token.
    EXPECT_EQ(expectFailure<BadResponseException>(books->checkToken(forged)).statusCode(), 401);
    EXPECT_EQ(storedToken(), stored);
}

// Follows a book from read token to bytes, then breaks the stream and the addresses in turn.
TEST_F(LibraryApiSim, TheBookIsStreamedToItsConsumer)
{
    signIn(s_sim->tokenFor(QStringLiteral("12345")));
    auto books = service();

    const QString readToken = await(books->getReadToken(QStringLiteral("EB0001")));
    // Recorded at once, so that TearDown looks for the token even if a later assertion ends the
    // test.
    readTokens << readToken;
    ASSERT_FALSE(readToken.isEmpty());

    QByteArray pdf;
    int chunks = 0;
    // The consumer is itself a coroutine. It captures locals by reference, which holds because
    // await does not return before the stream has ended.
    const qint64 size = await(books->streamContent(readToken, [&](QByteArray chunk) -> QCoro::Task<> {
        ++chunks;
        pdf += chunk;
        co_return;
    }));
    // The returned size counts the bytes handed to the consumer, however they were cut into
    // chunks.
    EXPECT_EQ(size, pdf.size());
    EXPECT_TRUE(pdf == s_sim->bookBytes(QStringLiteral("EB0001")));
    EXPECT_GE(chunks, 1);

    const auto content = requestsOn(QStringLiteral("get-content"));
    ASSERT_EQ(content.size(), 1);
    EXPECT_FALSE(field(content[0], "uuid").isEmpty()) << "the content request carries the base headers";

    // Only the content route is spoilt, so the read token below is still issued normally.
    s_sim->setFault(QStringLiteral("get-content"), QStringLiteral("truncated"));
    const QString second = await(books->getReadToken(QStringLiteral("EB0002")));
    readTokens << second;
    // An answer that ends before its declared length must not pass for a complete book.
    EXPECT_EQ(expectFailure<RequestException>(
                  books->streamContent(second, [](QByteArray) -> QCoro::Task<> { co_return; }))
                  .reason(),
              Reason::Network);

    // An empty and a relative address both fail as invalid; neither is completed from the
    // library's base address.
    EXPECT_EQ(expectFailure<RequestException>(books->downloadFile(QString())).reason(), Reason::InvalidUrl);
    EXPECT_EQ(
        expectFailure<RequestException>(books->downloadFile(QStringLiteral("covers/EB0001.jpg"))).reason(),
        Reason::InvalidUrl);
}

TEST_F(LibraryApiSim, AStalledAnswerFailsAfterTheInactivityLimit)
{
    signIn(s_sim->tokenFor(QStringLiteral("12345")));
    http::ClientOptions options;
    // A short limit of one second in place of the default, to keep the test quick.
    options.inactivityLimit = 1000ms;
    auto books = service(options);

    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("stall"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(expectFailure<RequestException>(books->getBorrowList()).reason(), Reason::Timeout);
    // The bounds leave 100 ms for an early timer and several seconds for a slow machine, yet still
    // show that the limit given here was the one in force.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 10000);

    s_sim->reset();
    s_sim->setFault(QStringLiteral("get-content"), QStringLiteral("stall"));
    // This stall comes after the headers: the content route sends them and then no body, so the
    // limit has to cover the wait for the body as well.
    const QString readToken = await(books->getReadToken(QStringLiteral("EB0002")));
    readTokens << readToken;
    EXPECT_EQ(expectFailure<RequestException>(
                  books->streamContent(readToken, [](QByteArray) -> QCoro::Task<> { co_return; }))
                  .reason(),
              Reason::Timeout);
}

TEST_F(LibraryApiSim, AnOversizeAnswerIsDecoded)
{
    signIn(s_sim->tokenFor(QStringLiteral("S-0002")));
    auto books = service();
    // Faults are kept per route, so both can be on at once.
    s_sim->setFault(QStringLiteral("borrow-list"), QStringLiteral("oversize-json"));
    s_sim->setFault(QStringLiteral("read-content"), QStringLiteral("oversize-json"));

    // The padding makes the answer larger but leaves its data alone: S-0002 still has three loans.
    // The size stays below the cap that the next test checks.
    EXPECT_EQ(await(books->getBorrowList()).data.borrowList.size(), 3);
    const QString readToken = await(books->getReadToken(QStringLiteral("EB0004")));
    readTokens << readToken;
    EXPECT_FALSE(readToken.isEmpty());
}

TEST_F(LibraryApiSim, AnEndlessAnswerAtLoopbackSpeedIsRefusedHoldingNoMoreThanItsCapAndTheReadBuffer)
{
    signIn(s_sim->tokenFor(QStringLiteral("S-0002")));
    // Kept in a variable because its read buffer size is part of the upper bound below.
    const http::ClientOptions options;
    auto books = service(options);
    // The UI thread is busy now and then (a page to paint, a list to parse) while the server keeps sending: what
    // arrives meanwhile must wait in the socket, not in the client.
    QTimer busy;
    // Due again every 5 ms and sleeping 40 ms each time, the timer keeps blocking the thread that
    // runs the client's event loop.
    busy.setInterval(5);
    QObject::connect(&busy, &QTimer::timeout, [] { QThread::msleep(40); });
    busy.start();

    // The cap is what the client should allow for that kind of answer; the request starts a new
    // call each time it is invoked.
    struct Case {
        const char* route;
        qint64 cap;
        std::function<QCoro::Task<>()> request;
    };
    const QString cover = s_sim->baseUrl() + QStringLiteral("/covers/EB0003.jpg");
    // The caps are 16, 1 and 8 MiB. The lambdas are coroutines that use their captures while
    // running, so this vector has to outlive the tasks started from it.
    const std::vector<Case> cases = {
        {"borrow-list", 16 << 20, [&]() -> QCoro::Task<> { co_await books->getBorrowList(); }},
        {"read-content", 1 << 20,
         [&]() -> QCoro::Task<> { co_await books->getReadToken(QStringLiteral("EB0004")); }},
        {"cover", 8 << 20, [&]() -> QCoro::Task<> { co_await books->downloadFile(cover); }},
    };
    // Two kinds on three routes make six runs.
    for (const QString& kind : {QStringLiteral("endless"), QStringLiteral("endless-chunked")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(kind.toStdString() + " " + c.route);
            s_sim->setFault(QString::fromLatin1(c.route), kind);
            const RequestException error = expectFailure<RequestException>(c.request());
            EXPECT_EQ(error.reason(), Reason::TooLarge);
            // The message names the cap in bytes, 1048576 for a read token, so it shows that the
            // right limit was applied to the route.
            EXPECT_TRUE(
                error.description().contains(QStringLiteral("The answer is larger than %1 bytes").arg(c.cap)))
                << error.description().toStdString();
            // The client notices the excess only once it holds more than the cap, and it may then
            // hold at most one read buffer more.
            EXPECT_GT(error.bytesHeld(), c.cap);
            EXPECT_LE(error.bytesHeld(), c.cap + options.readBufferBytes);
            // Ends the endless answer before the next case starts.
            s_sim->reset();
        }
    }
}

} // namespace
} // namespace lorevane::test
