// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The HTTP client: decoding rules, redirect policy, and its behaviour over loopback against a scripted
// server.
#include "support/http_test_server.h"

#include "core/errors.h"
#include "core/http/api_client.h"
#include "core/http/body_decoding.h"
#include "core/http/http_errors.h"
#include "core/http/redirect_policy.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace lorevane::test {
namespace {

using namespace std::chrono_literals;
using http::ApiClient;
using http::BadResponseException;
using http::ClientOptions;
using http::HttpResponse;
using http::RequestException;
using http::ResponseType;
using Reason = RequestException::Reason;

ClientOptions withLimit(std::chrono::milliseconds limit)
{
    ClientOptions options;
    options.inactivityLimit = limit;
    return options;
}

// ---- rules without a network
// -------------------------------------------------------------------------------

TEST(HttpDecoding, JsonIsChosenByContentType)
{
    const std::pair<const char*, bool> cases[] = {
        {"application/json", true},
        {"Application/JSON; charset=utf-8", true},
        {"text/json", true},
        {"  application/json  ", true},
        {"application/problem+json", true},
        {"application/vnd.api+JSON;v=1", true},
        {"text/plain", false},
        {"application/jsonp", false},
        {"application/json-seq", false},
        {"text/html; note=application/json", false},
        {"+json", false},
        {"", false},
    };
    for (const auto& [type, json] : cases)
        EXPECT_EQ(http::isJsonContentType(type), json) << type;
}

TEST(HttpDecoding, BodiesDecodeByResponseTypeAndContentType)
{
    using http::ResponseBody;
    // Each case runs on the UI thread (threshold above its size) and on a worker (threshold 0).
    for (const qint64 threshold : {qint64(1) << 40, qint64(0)}) {
        SCOPED_TRACE(threshold);
        const ResponseBody parsed =
            await(http::decodeBody(ResponseType::Json, "application/json", R"({"a":[1,2]})", -1, threshold));
        ASSERT_TRUE(std::holds_alternative<Json>(parsed));
        EXPECT_EQ(std::get<Json>(parsed).at("a").at(1), 2);

        EXPECT_TRUE(std::holds_alternative<std::monostate>(
            await(http::decodeBody(ResponseType::Json, "application/json", {}, 0, threshold))));

        const ResponseBody text =
            await(http::decodeBody(ResponseType::Json, "text/html", "a\xff{}", -1, threshold));
        ASSERT_TRUE(std::holds_alternative<QString>(text));
        EXPECT_EQ(std::get<QString>(text), QStringLiteral("a\uFFFD{}"));

        const ResponseBody asText =
            await(http::decodeBody(ResponseType::Text, "text/json", "[true]", -1, threshold));
        EXPECT_TRUE(std::holds_alternative<Json>(asText)) << "only a bytes request skips JSON decoding";

        const ResponseBody bytes =
            await(http::decodeBody(ResponseType::Bytes, "application/json", "{\xff", -1, threshold));
        ASSERT_TRUE(std::holds_alternative<QByteArray>(bytes));
        EXPECT_EQ(std::get<QByteArray>(bytes), QByteArray("{\xff"));

        EXPECT_THROW(
            await(http::decodeBody(ResponseType::Json, "application/json", "{\"a\":", -1, threshold)),
            FormatException);
    }
}

TEST(RedirectPolicy, JudgesEachHop)
{
    using V = http::RedirectVerdict;
    struct {
        const char *first, *from, *to;
        V verdict;
    } cases[] = {
        {"https://lib.example/a", "https://lib.example/a", "https://lib.example/b", V::Follow},
        {"https://lib.example/a", "https://lib.example/a", "https://LIB.example:443/b", V::Follow},
        {"https://lib.example/a", "https://lib.example/a", "https://lib.example:8443/b",
         V::FollowWithoutBaseHeaders},
        {"https://lib.example/a", "https://lib.example/a", "https://cdn.example/b",
         V::FollowWithoutBaseHeaders},
        {"https://lib.example/a", "https://cdn.example/b", "https://lib.example/c", V::Follow},
        {"http://lib.example/a", "http://lib.example/a", "https://lib.example/a",
         V::FollowWithoutBaseHeaders},
        {"https://lib.example/a", "https://lib.example/a", "http://lib.example/a", V::RefuseDowngrade},
        {"http://lib.example/a", "https://cdn.example/b", "http://lib.example/a", V::RefuseDowngrade},
        {"https://lib.example/a", "https://lib.example/a", "ftp://lib.example/a", V::RefuseTarget},
        {"https://lib.example/a", "https://lib.example/a", "https:///nohost", V::RefuseTarget},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http::judgeRedirect(QUrl(c.first), QUrl(c.from), QUrl(c.to)), c.verdict)
            << c.first << " | " << c.from << " -> " << c.to;
    }
}

// ---- over loopback
// -----------------------------------------------------------------------------------------

void json(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, "application/json");
}

// A body with a declared length, sent as it is: the server compresses set_content bodies for a client that
// accepts it, which for megabytes takes longer than the transfer.
void uncompressed(httplib::Response& res, const std::string& body, const char* type)
{
    res.set_content_provider(body.size(), type,
                             [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body.data() + offset, std::min<size_t>(length, 64 * 1024));
                             });
}

TEST(ApiClientWire, BaseHeadersAccumulateInOrderAndReplaceInPlace)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer&) {
        s.Get("/h", [](const httplib::Request&, httplib::Response& res) { json(res, 200, "{}"); });
    });
    ApiClient client;
    await(client.get(server.url("/h"), ResponseType::Json));
    const auto bare = server.requests().back();
    EXPECT_FALSE(bare.has("Authorization"));
    EXPECT_FALSE(bare.has("uuid"));

    client.setBaseHeader("Authorization", "Bearer one");
    client.setBaseHeader("uuid", "u-1");
    client.setBaseHeader("AUTHORIZATION", "Bearer two");
    EXPECT_THROW(client.setBaseHeader("uid", "1\r\nX-Injected: yes"), FormatException);
    const http::HeaderList expected{{"Authorization", "Bearer two"}, {"uuid", "u-1"}};
    EXPECT_EQ(client.baseHeaders(), expected);

    await(client.get(server.url("/h"), ResponseType::Json));
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.value("authorization"), "Bearer two");
    EXPECT_EQ(sent.value("uuid"), "u-1");
    EXPECT_FALSE(sent.has("uid"));
    EXPECT_FALSE(sent.has("X-Injected"));
}

TEST(ApiClientWire, FollowsFiveRedirectsAndFailsOnTheSixth)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer& self) {
        s.Get(R"(/hop/(\d+))", [&self](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0)
                return json(res, 200, R"({"arrived":true})");
            // Alternate relative and absolute targets and the redirect statuses.
            const int statuses[] = {301, 302, 303, 307, 308};
            res.status = statuses[n % 5];
            const std::string next = "/hop/" + std::to_string(n - 1);
            res.set_header("Location", n % 2 ? next : self.origin() + next);
        });
    });
    ApiClient client;
    const HttpResponse five = await(client.get(server.url("/hop/5"), ResponseType::Json));
    EXPECT_EQ(five.statusCode, 200);
    EXPECT_EQ(five.redirects.size(), 5);
    EXPECT_EQ(five.url, QUrl(server.url("/hop/0")));
    EXPECT_EQ(std::get<Json>(five.body).at("arrived"), true);

    const auto before = server.requests().size();
    const auto six = expectFailure<RequestException>(client.get(server.url("/hop/6"), ResponseType::Json));
    EXPECT_EQ(six.reason(), Reason::TooManyRedirects);
    EXPECT_EQ(server.requests().size() - before, 6u) << "the sixth redirect is not followed";
}

TEST(ApiClientWire, IdentityHeadersStayOnTheFirstOrigin)
{
    HttpTestServer other([](httplib::Server& s, HttpTestServer&) {
        s.Get("/landing", [](const httplib::Request&, httplib::Response& res) { json(res, 200, "{}"); });
        s.Get("/bounce", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"), 302);
        });
    });
    HttpTestServer origin([&other](httplib::Server& s, HttpTestServer& self) {
        s.Get("/away", [&other](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.origin() + "/landing", 307);
        });
        s.Get("/round-trip", [&other, &self](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.origin() + "/bounce?to=" + self.origin() + "/home", 302);
        });
        s.Get("/home", [](const httplib::Request&, httplib::Response& res) { json(res, 200, "{}"); });
    });
    ApiClient client;
    for (const char* name : {"Authorization", "uuid", "uid2", "uid"})
        client.setBaseHeader(name, QByteArray("value-of-") + name);

    await(client.get(origin.url("/away"), ResponseType::Json));
    await(client.get(origin.url("/round-trip"), ResponseType::Json));

    for (const auto& seen : origin.requests()) {
        SCOPED_TRACE(seen.path);
        EXPECT_EQ(seen.value("Authorization"), "value-of-Authorization");
        EXPECT_EQ(seen.value("uid"), "value-of-uid");
    }
    ASSERT_EQ(other.requests().size(), 2u);
    for (const auto& seen : other.requests()) {
        SCOPED_TRACE(seen.path);
        for (const char* name : {"Authorization", "uuid", "uid2", "uid"})
            EXPECT_FALSE(seen.has(name)) << name;
    }
}

TEST(ApiClientWire, StatusOutside2xxFailsWithTheWholeResponse)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer&) {
        s.Get("/e500", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Trace", "t-1");
            json(res, 500, R"({"message":"boom"})");
        });
        s.Get("/e404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing", "text/plain");
        });
        s.Get("/e502", [](const httplib::Request&, httplib::Response& res) { json(res, 502, "{not json"); });
        s.Get("/e401", [](const httplib::Request&, httplib::Response& res) {
            json(res, 401, R"({"message":"Unauthenticated."})");
        });
        s.Get("/e300", [](const httplib::Request&, httplib::Response& res) { json(res, 300, "[]"); });
        s.Get("/redirect-without-location",
              [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    });
    ApiClient client;

    const auto e500 =
        expectFailure<BadResponseException>(client.get(server.url("/e500"), ResponseType::Json));
    EXPECT_EQ(e500.statusCode(), 500);
    EXPECT_EQ(e500.response().header("x-trace"), QByteArray("t-1"));
    ASSERT_TRUE(std::holds_alternative<Json>(e500.response().body));
    EXPECT_EQ(std::get<Json>(e500.response().body).at("message"), "boom");
    EXPECT_TRUE(e500.description().startsWith(QStringLiteral("BadResponseException: "))) << e500.what();

    const auto e404 =
        expectFailure<BadResponseException>(client.get(server.url("/e404"), ResponseType::Json));
    EXPECT_EQ(e404.statusCode(), 404);
    EXPECT_EQ(std::get<QString>(e404.response().body), QStringLiteral("missing"));

    const auto e502 =
        expectFailure<BadResponseException>(client.get(server.url("/e502"), ResponseType::Json));
    EXPECT_EQ(e502.statusCode(), 502);
    EXPECT_EQ(std::get<QString>(e502.response().body), QStringLiteral("{not json"));

    EXPECT_EQ(
        expectFailure<BadResponseException>(client.get(server.url("/e401"), ResponseType::Json)).statusCode(),
        401);
    EXPECT_EQ(
        expectFailure<BadResponseException>(client.get(server.url("/e300"), ResponseType::Json)).statusCode(),
        300);
    EXPECT_EQ(expectFailure<BadResponseException>(
                  client.get(server.url("/redirect-without-location"), ResponseType::Json))
                  .statusCode(),
              302);
}

// Qt unpacks the encodings it asks for on the UI thread, without a bound that holds for an endless body: the
// client asks for none and unpacks none, so a successful body sent encoded all the same would be parsed or stored
// packed. It is refused before any of it is taken, streamed or not; identity, however spelt, passes.
TEST(ApiClientWire, ASuccessfulBodyIsTakenOnlyWithoutContentEncoding)
{
    static const std::string packed(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xcb\xc9\x2f\x4a\x2d\x4b\xcc\x4b\x05"
        "\x00\xcf\x8f\x47\x49\x08\x00\x00\x00",
        28); // "lorevane", gzip
    std::string asked;
    HttpTestServer server([&asked](httplib::Server& s, HttpTestServer&) {
        // ?coding=A|B sends one Content-Encoding header per part; no parameter sends none.
        s.Get("/body", [&asked](const httplib::Request& req, httplib::Response& res) {
            asked = req.get_header_value("Accept-Encoding");
            if (req.has_param("coding")) {
                std::stringstream parts(req.get_param_value("coding"));
                for (std::string part; std::getline(parts, part, '|');)
                    res.set_header("Content-Encoding", part);
            }
            res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 200;
            res.set_content(packed, "application/pdf");
        });
    });
    struct Case {
        const char* query;
        const char* refusedAs; // nullptr: the body is taken as sent
    };
    const std::vector<Case> cases = {
        {"", nullptr},
        {"?coding=identity", nullptr},
        {"?coding=IDENTITY", nullptr},
        {"?coding=", nullptr},
        {"?coding=gzip", "gzip"},
        {"?coding=br", "br"},
        {"?coding=GZip", "GZip"},
        {"?coding=identity,%20gzip", "identity, gzip"},
        {"?coding=identity|gzip", "identity, gzip"},
    };
    ApiClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const QString url = server.url(QStringLiteral("/body") + QLatin1String(c.query));
        QByteArray streamed;
        const auto sink = [&streamed](QByteArray chunk) -> QCoro::Task<> {
            streamed += chunk;
            co_return;
        };
        if (!c.refusedAs) {
            const HttpResponse response = await(client.get(url, ResponseType::Bytes));
            EXPECT_EQ(std::get<QByteArray>(response.body), QByteArray::fromStdString(packed));
            await(client.getStreamed(url, sink));
            EXPECT_EQ(streamed, QByteArray::fromStdString(packed));
            continue;
        }
        for (const bool stream : {false, true}) {
            const auto refused = expectFailure<RequestException>(
                stream ? client.getStreamed(url, sink) : client.get(url, ResponseType::Bytes));
            EXPECT_EQ(refused.reason(), Reason::Encoded);
            EXPECT_TRUE(refused.description().startsWith(
                QStringLiteral(
                    "RequestException: The body is sent with Content-Encoding \"%1\", not identity")
                    .arg(QLatin1String(c.refusedAs))))
                << refused.what();
        }
        EXPECT_TRUE(streamed.isEmpty()) << "nothing of a refused body reaches the consumer";
    }
    EXPECT_EQ(asked, "identity");
    // An error answer keeps its status, whatever its body's encoding.
    EXPECT_EQ(expectFailure<BadResponseException>(
                  client.get(server.url("/body?coding=gzip&status=503"), ResponseType::Bytes))
                  .statusCode(),
              503);
}

TEST(ApiClientWire, TransportFailuresAndBadAddresses)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer&) {
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false; // hang up after half the declared length
                                         return sink.write(std::string(500, 'x').data(), 500);
                                     });
        });
    });
    ApiClient client;
    EXPECT_EQ(
        expectFailure<RequestException>(client.get(server.url("/truncated"), ResponseType::Bytes)).reason(),
        Reason::Network);

    int closedPort = 0;
    {
        HttpTestServer gone([](httplib::Server&, HttpTestServer&) {});
        closedPort = gone.port();
    }
    EXPECT_EQ(expectFailure<RequestException>(
                  client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), ResponseType::Bytes))
                  .reason(),
              Reason::Network);

    for (const char* address : {"", "api/borrow-list", "/covers/a.jpg", "ftp://127.0.0.1/x", "http:///x"}) {
        EXPECT_EQ(
            expectFailure<RequestException>(client.get(QString::fromLatin1(address), ResponseType::Bytes))
                .reason(),
            Reason::InvalidUrl)
            << address;
    }
}

TEST(ApiClientWire, AStalledTransferFailsAfterTheInactivityLimit)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer& self) {
        s.Get("/silent", [&self](const httplib::Request&, httplib::Response& res) {
            self.waitForRelease(); // not even the headers
            res.set_content("late", "text/plain");
        });
        s.Get("/half", [&self](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                2048, "application/pdf", [&self](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0)
                        return self.waitForRelease() && sink.write(std::string(1024, 'b').data(), 1024);
                    return sink.write(std::string(1024, 'a').data(), 1024);
                });
        });
    });
    ApiClient client(withLimit(1000ms));
    for (const char* path : {"/silent", "/half"}) {
        SCOPED_TRACE(path);
        QElapsedTimer clock;
        clock.start();
        const auto error = expectFailure<RequestException>(client.getStreamed(
            server.url(QString::fromLatin1(path)), [](QByteArray) -> QCoro::Task<> { co_return; }));
        EXPECT_EQ(error.reason(), Reason::Timeout);
        EXPECT_GE(clock.elapsed(), 900);
        EXPECT_LT(clock.elapsed(), 8000);
    }
}

// Hostile sizes: a body that claims 4 GiB, one that never ends, one fed a byte at a time. Each has a server of its
// own: a server thread still feeding an abandoned answer must not hold up the next case.
TEST(ApiClientWire, HostileBodiesEndWithinTheirCapAndDeadline)
{
    using Provider = std::function<void(httplib::Response&, HttpTestServer&)>;
    const auto noise = [] {
        std::string bytes(65536, '\0');
        quint32 x = 2463534242u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xFF);
        }
        return bytes;
    }();
    const struct {
        const char* what;
        Provider answer;
        Reason reason;
    } cases[] = {
        {"4 GiB declared",
         [&](httplib::Response& res, HttpTestServer&) {
             res.set_content_provider(qint64(4) << 30, "application/json",
                                      [&](size_t, size_t, httplib::DataSink& sink) {
                                          return sink.write(noise.data(), noise.size());
                                      });
         },
         Reason::TooLarge},
        // Unchunked and without a length: the server compresses chunked bodies for a client that accepts it, and
        // its compressor would hold back what it is fed. 64 MiB stands for endless and lets the thread end.
        {"endless",
         [&](httplib::Response& res, HttpTestServer&) {
             res.set_content_provider("image/jpeg", [&](size_t offset, httplib::DataSink& sink) {
                 return offset < (size_t(64) << 20) && sink.write(noise.data(), noise.size());
             });
         },
         Reason::TooLarge},
        {"drip-fed",
         [](httplib::Response& res, HttpTestServer& self) {
             res.set_content_provider("application/json", [&self](size_t offset, httplib::DataSink& sink) {
                 return offset < 600 && !self.waitForRelease(std::chrono::milliseconds(100)) &&
                        sink.write(" ", 1);
             });
         },
         Reason::Timeout},
    };
    ClientOptions options = withLimit(5000ms);
    options.deadline = 1500ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer server([&](httplib::Server& s, HttpTestServer& self) {
            s.Get("/body", [&](const httplib::Request&, httplib::Response& res) { c.answer(res, self); });
        });
        ApiClient client(options);
        QElapsedTimer clock;
        clock.start();
        const auto error = expectFailure<RequestException>(
            client.get(server.url(QStringLiteral("/body")), ResponseType::Bytes, 1024 * 1024));
        EXPECT_EQ(error.reason(), c.reason) << error.description().toStdString();
        EXPECT_LT(clock.elapsed(), 4500) << "ended by the cap or the deadline, not the inactivity limit";
        server.release();
    }
}

std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

TEST(ApiClientWire, StreamedBodyReachesTheConsumerWhileTheTransferRuns)
{
    const std::string first = pattern(1 << 20);
    const std::string second = pattern(3 << 19).substr(1000);
    HttpTestServer server([&](httplib::Server& s, HttpTestServer& self) {
        s.Get("/book", [&](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/pdf", [&](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write(first.data(), first.size());
                // The rest only once the client has handed on data: a client that kept the whole body before
                // passing it on never gets here and times out.
                if (!self.waitForRelease(10s))
                    return false;
                sink.write(second.data(), second.size());
                sink.done();
                return true;
            });
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such book", "text/plain");
        });
    });
    ApiClient client(withLimit(3000ms));

    QByteArray received;
    qsizetype largestChunk = 0;
    int chunks = 0;
    const HttpResponse response =
        await(client.getStreamed(server.url("/book"), [&](QByteArray chunk) -> QCoro::Task<> {
            ++chunks;
            largestChunk = std::max(largestChunk, chunk.size());
            received += chunk;
            server.release();
            co_return;
        }));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(response.body));
    EXPECT_EQ(response.bodySize, qint64(first.size() + second.size()));
    EXPECT_TRUE(received == QByteArray::fromStdString(first + second));
    EXPECT_GT(chunks, 2);
    EXPECT_LE(largestChunk, 64 * 1024);

    bool called = false;
    const auto missing = expectFailure<BadResponseException>(
        client.getStreamed(server.url("/missing"), [&](QByteArray) -> QCoro::Task<> {
            called = true;
            co_return;
        }));
    EXPECT_FALSE(called) << "an error body is not book content";
    EXPECT_EQ(missing.statusCode(), 404);
    EXPECT_EQ(std::get<QString>(missing.response().body), QStringLiteral("no such book"));
}

TEST(ApiClientWire, ConsumerTimeIsNotInactivityAndConsumerErrorsEndTheRequest)
{
    // Several times what the client lets Qt buffer: while the consumer sleeps, the transfer is held back and
    // the network goes quiet.
    const std::string body = pattern(4 << 20);
    HttpTestServer server([&](httplib::Server& s, HttpTestServer&) {
        s.Get("/book", [&](const httplib::Request&, httplib::Response& res) {
            uncompressed(res, body, "application/pdf");
        });
    });
    ApiClient client(withLimit(500ms));

    // A consumer that takes three times the limit on its first chunk.
    QByteArray received;
    bool slept = false;
    await(client.getStreamed(server.url("/book"), [&](QByteArray chunk) -> QCoro::Task<> {
        if (!slept) {
            slept = true;
            co_await QCoro::sleepFor(1500ms);
        }
        received += chunk;
    }));
    EXPECT_TRUE(received == QByteArray::fromStdString(body));

    // A consumer that fails (a full disk) fails the request with its own error.
    int calls = 0;
    const auto error = expectFailure<FileSystemException>(
        client.getStreamed(server.url("/book"), [&](QByteArray) -> QCoro::Task<> {
            ++calls;
            throw FileSystemException(QStringLiteral("No space left on device"), QStringLiteral("/d/x.enc"));
            co_return;
        }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error.path(), QStringLiteral("/d/x.enc"));
}

// The longest time between two turns of the event loop while a task runs, from a 5 ms timer.
template <typename T>
std::pair<T, qint64> measureLongestGap(QCoro::Task<T>&& task)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    T value = await(std::move(task), 120000);
    // The stretch since the last tick counts too: a block at the very end shows no tick after it.
    longest = std::max(longest, clock.elapsed() - last);
    return {std::move(value), longest};
}

TEST(ApiClientWire, LargeJsonIsParsedWithoutBlockingTheUiLoop)
{
    constexpr int kItems = 100000;
    std::string body = "[";
    for (int i = 0; i < kItems; ++i) {
        if (i)
            body += ',';
        body += R"({"content_code":"C)" + std::to_string(i) +
                R"(","title":"A title long enough to take a while","year":2021,"tags":[1,2,3,4,5]})";
    }
    body += ']';
    HttpTestServer server([&](httplib::Server& s, HttpTestServer&) {
        s.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
            uncompressed(res, body, "application/json");
        });
    });

    // The same body parsed on the UI thread (threshold above its size) is the yardstick: the loop stalls for
    // the whole parse. Both runs share the machine's load, so their ratio holds where absolute times do not.
    ClientOptions onThread;
    onThread.offThreadJsonBytes = qint64(body.size()) + 1;
    ApiClient blocking(onThread);
    const auto [blocked, blockedMs] = measureLongestGap(blocking.get(server.url("/big"), ResponseType::Json));
    ASSERT_EQ(std::get<Json>(blocked.body).size(), std::size_t(kItems));

    ApiClient client;
    const auto [response, gapMs] = measureLongestGap(client.get(server.url("/big"), ResponseType::Json));
    EXPECT_EQ(std::get<Json>(response.body).size(), std::size_t(kItems));
    EXPECT_LT(gapMs * 4, blockedMs) << "longest gap " << gapMs
                                    << " ms; parsing on the UI thread: " << blockedMs << " ms";
}

TEST(ApiClientWire, LogShowsTheExchangeWithSecretsMasked)
{
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJkYXRhIjp7InVzZXIiOnsiY29kZSI6MX19fQ.c2lnbmF0dXJl";
    const std::string readToken = "rt-Secret/+=42";
    HttpTestServer server([&](httplib::Server& s, HttpTestServer&) {
        s.Get("/read", [&](const httplib::Request&, httplib::Response& res) {
            json(res, 200, "{\n  \"code\": 200,\n  \"data\": {\"token\": \"" + readToken + "\"}\n}");
        });
        s.Get(R"(/api/get-content/(.*))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("%PDF-1.7", "application/pdf");
        });
        s.Get("/fail", [&](const httplib::Request&, httplib::Response& res) {
            json(res, 500, R"({"message":"token )" + readToken + R"( was refused"})");
        });
    });
    LogCapture log;
    ApiClient client;
    client.setBaseHeader("Authorization", QByteArray("Bearer ") + jwt.c_str());
    client.setBaseHeader("uid", "12345");
    client.addLogSecret(QString::fromStdString(readToken));

    await(client.get(server.url("/read"), ResponseType::Json));
    await(client.getStreamed(server.url("/api/get-content/") + QString::fromStdString(readToken), nullptr));
    expectFailure<BadResponseException>(client.get(server.url("/fail"), ResponseType::Json));

    const QStringList lines = log.lines("lorevane.api");
    const QString read = server.url("/read");
    for (const QString& expected :
         {QStringLiteral("--> GET ") + read, QStringLiteral("responseType: json"),
          QStringLiteral("followRedirects: true, maxRedirects: 5"),
          QStringLiteral("connectTimeout: none, sendTimeout: none, receiveTimeout: none"),
          QStringLiteral(" Authorization: Bearer ***"), QStringLiteral(" uid: ***"),
          QStringLiteral("<-- 200 ") + read, QStringLiteral("statusCode: 200"),
          QStringLiteral("  \"data\": {\"token\": \"***\"}"), QStringLiteral("responseType: stream"),
          QStringLiteral("<-- failed GET ") + server.url("/fail"), QStringLiteral("statusCode: 500")}) {
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    }
    const QString token = QString::fromStdString(readToken);
    for (const QString& secret :
         {QString::fromStdString(jwt), token, QString::fromLatin1(QUrl::toPercentEncoding(token)),
          QStringLiteral("c2lnbmF0dXJl"), QStringLiteral("rt-Secret")}) {
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST(ApiClientWire, AClientDestroyedMidRequestEndsItsRequest)
{
    HttpTestServer server([](httplib::Server& s, HttpTestServer& self) {
        s.Get("/slow", [&self](const httplib::Request&, httplib::Response& res) {
            self.waitForRelease();
            res.set_content("{}", "application/json");
        });
    });
    auto client = std::make_unique<ApiClient>();
    std::exception_ptr failure;
    bool done = false;
    [](QCoro::Task<HttpResponse> task, std::exception_ptr& failure, bool& done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }(client->get(server.url("/slow"), ResponseType::Json), failure, done);

    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const RequestException& e) {
        EXPECT_EQ(e.reason(), Reason::Cancelled);
    }
}

} // namespace
} // namespace lorevane::test
