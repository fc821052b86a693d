// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The library simulator over real HTTP: its address line, the bearer-token rules, the borrow list, books and
// covers, the fault switches, the request log and the web pages that the client watches.
#include "support/library_sim.h"
#include "support/task_helpers.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPdfDocument>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <poppler-qt6.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using lorevane::test::LibrarySim;
using lorevane::test::waitUntil;
using ordered_json = nlohmann::ordered_json;

namespace {

// A copy of what the tests look at, so the reply can be deleted at once. Status and error are
// separate because a broken-off answer can have status 200 and still fail. A default value, with
// status 0, stands for no answer.
struct HttpResult {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    // -1 means that no length was declared; 0 is a real length.
    qint64 declaredLength = -1;
    QUrl finalUrl;
    QByteArray location;
    QByteArray setCookie;
    QByteArray cacheControl;
};

// One request as a test describes it. Headers are sent as given, and the defaults make a plain GET
// that shows a redirect instead of following it.
struct HttpRequest {
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray method = "GET";
    QByteArray body;
    int maxRedirects = 0; // 0: redirects are answers, not followed
};

// Turns Qt's asynchronous request into a blocking call by waiting until the reply has finished. On
// a timeout it aborts, records a failure without ending the test and returns an empty result, so
// the caller's next check fails too. A 4xx or 5xx is an ordinary result here.
HttpResult http(QNetworkAccessManager& nam, const HttpRequest& r, int timeoutMs = 20000)
{
    QNetworkRequest request{QUrl(r.url)};
    for (const auto& [name, value] : r.headers)
        request.setRawHeader(name, value);
    // Followed redirects may not go from https to http. When none are allowed, the manual policy
    // has to be set explicitly, because Qt 6 follows redirects by default.
    if (r.maxRedirects > 0) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(r.maxRedirects);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    // Sessions are the tests' business: the cookie jar neither adds nor keeps cookies.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Posts are sent as web forms, the way a browser submits the sign-in page.
    if (r.method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
    // A method other than POST goes out as a GET and its body is ignored. The pointer owns the
    // reply, so everything needed is copied out before the return.
    std::unique_ptr<QNetworkReply> reply(r.method == "POST" ? nam.post(request, r.body) : nam.get(request));
    if (!waitUntil([&] { return reply->isFinished(); }, timeoutMs)) {
        reply->abort();
        ADD_FAILURE() << "no answer from " << r.url.toStdString();
        return {};
    }
    HttpResult result;
    // Becomes 0 when no HTTP status arrived at all, for example when the connection was refused.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.contentType = reply->rawHeader("Content-Type");
    // The validity check keeps a missing header apart from a declared length of 0.
    result.declaredLength = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                : -1;
    // After followed redirects this is the address of the last hop, not the one asked for.
    result.finalUrl = reply->url();
    result.location = reply->rawHeader("Location");
    result.setCookie = reply->rawHeader("Set-Cookie");
    result.cacheControl = reply->rawHeader("Cache-Control");
    return result;
}

// Shorthand for a GET that does not follow redirects.
HttpResult http(QNetworkAccessManager& nam, const QString& url,
                QList<QPair<QByteArray, QByteArray>> headers = {})
{
    HttpRequest r;
    r.url = url;
    r.headers = std::move(headers);
    return http(nam, r);
}

// Shorthand for a form post, also without following redirects, so the answer to a sign-in can be
// looked at before its target is loaded.
HttpResult post(QNetworkAccessManager& nam, const QString& url, QList<QPair<QByteArray, QByteArray>> headers,
                const QByteArray& body)
{
    HttpRequest r;
    r.url = url;
    r.headers = std::move(headers);
    r.method = "POST";
    r.body = body;
    return http(nam, r);
}

// Does not check the token, so tests can also pass broken ones.
QPair<QByteArray, QByteArray> bearer(const QString& token)
{
    return {"Authorization", "Bearer " + token.toUtf8()};
}

// The encoding of the three sections of a JWT: the URL alphabet of Base64 without the trailing
// equals signs.
QString b64url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds a token of three well-formed sections around a payload of the test's choice. The last
// section is a constant text and no real signature, so such a token must be refused even when it
// names a known reader.
QString tokenWithPayload(const QByteArray& payload)
{
    return b64url(R"({"alg":"HS256","typ":"JWT"})") + u'.' + b64url(payload) + u'.' + b64url("not-checked");
}

// The last argument turns exceptions off: a body that is not JSON gives a discarded value that
// equals nothing expected. The ordered type keeps the keys as they were sent, which the check on
// record keys needs.
ordered_json parse(const QByteArray& body) { return ordered_json::parse(body.toStdString(), nullptr, false); }

// Text taken from a PDF breaks lines and spaces its own way, so titles are compared with the
// whitespace removed on both sides.
QString stripped(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s+"))); }

// One simulator for the suite; each test starts from the sample state.
class LibrarySimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sim = std::make_unique<LibrarySim>(); }
    // Destroying the object stops the simulator process.
    static void TearDownTestSuite() { s_sim.reset(); }
    void SetUp() override
    {
        // Keeps loopback requests from going through a proxy configured on the machine.
        m_nam.setProxy(QNetworkProxy::NoProxy);
        sim().resetAll();
    }

    // Usable only while the suite runs, between its set-up and tear-down.
    static LibrarySim& sim() { return *s_sim; }
    // The API base address ends with a slash, so paths are given without a leading one. The web
    // application's base has no slash at its end, which is why tests add it there.
    QString api(const QString& path) const { return sim().config().apiBaseUrl() + path; }
    // Leaves redirects unfollowed unless the caller allows some, so a 302 or 303 is normally seen
    // as the answer.
    HttpResult get(const QString& url, QList<QPair<QByteArray, QByteArray>> headers = {},
                   int maxRedirects = 0)
    {
        HttpRequest r;
        r.url = url;
        r.headers = std::move(headers);
        r.maxRedirects = maxRedirects;
        return http(m_nam, r);
    }
    // Asks as the given reader, with the token the simulator issued to them.
    HttpResult borrowList(const QString& reader)
    {
        return get(api("api/borrow-list"), {bearer(sim().tokenFor(reader))});
    }
    // Gets a read token the way the client does, so the reader must have the book on loan. On a
    // refusal the lookup finds no text and throws, which ends the test instead of letting it go on
    // with an empty token. The call also leaves an entry in the request log.
    QString readToken(const QString& reader, const QString& code)
    {
        const auto r = get(api("api/read-content/" + code), {bearer(sim().tokenFor(reader))});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return QString::fromStdString(parse(r.body)["data"]["token"].get<std::string>());
    }

    QNetworkAccessManager m_nam;
    // Shared by the tests of this fixture, so state that one of them changes lasts until the next
    // resetAll.
    static inline std::unique_ptr<LibrarySim> s_sim;
};

// Checks the shared simulator first, then starts processes of its own to follow start-up, shutdown
// and the refused starts, which would disturb the shared one.
TEST_F(LibrarySimTest, PrintsItsLoopbackAddressAndSecretFirstStopsWhenItsStdinClosesAndRefusesABusyPort)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:[1-9][0-9]*$"))
                    .match(sim().baseUrl())
                    .hasMatch())
        << sim().baseUrl().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(sim().controlSecret()).hasMatch())
        << "a fresh random secret when none is given";
    // Other tests build on these three readers and on their order: S-0003 is the one without
    // loans.
    EXPECT_EQ(sim().readerCodes(), (QStringList{"12345", "S-0002", "S-0003"}));

    QProcess p;
    // The test runner has to name the program in this variable. QProcess keeps the child's stdin
    // open until it is closed below.
    p.start(qEnvironmentVariable("LOREVANE_SIM_BINARY"),
            {"--port", "0", "--exit-with-parent", "--control-secret", "given-Secret_0123.~"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The first line may take up to 30 seconds, as it includes the start of the process.
    ASSERT_TRUE(waitUntil([&] { return p.canReadLine(); }, 30000));
    const QString line = QString::fromUtf8(p.readLine()).trimmed();
    EXPECT_TRUE(line.startsWith("http://127.0.0.1:")) << line.toStdString();
    EXPECT_NE(line, sim().baseUrl()) << "port 0 picks a free port for each process";
    ASSERT_TRUE(waitUntil([&] { return p.canReadLine(); }, 5000));
    // The address comes alone on the first line and the secret on the second; a program that
    // starts the simulator reads them in that order.
    EXPECT_EQ(QString::fromUtf8(p.readLine()).trimmed(), "control secret: given-Secret_0123.~");
    // The secret belongs to one process: the given one opens this simulator, while the secret of
    // the shared one is refused.
    EXPECT_EQ(get(line + "/__sim/faults", {{"X-Sim-Secret", "given-Secret_0123.~"}}).status, 200);
    EXPECT_EQ(get(line + "/__sim/faults", {{"X-Sim-Secret", sim().controlSecret().toUtf8()}}).status, 403);
    // The child sees the end of its stdin, which is its signal to stop under --exit-with-parent.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(5000)) << "still running after its stdin closed";
    // Tells an orderly end from a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    // A busy port is an error, not a second server sharing it.
    QProcess busy;
    busy.start(qEnvironmentVariable("LOREVANE_SIM_BINARY"), {"--port", QString::number(sim().port())});
    // No stop signal is given here: the process has to end by itself.
    ASSERT_TRUE(busy.waitForFinished(30000));
    EXPECT_EQ(busy.exitCode(), 1);
    // Nothing on stdout, so a caller waiting for the address line cannot take this for a running
    // server.
    EXPECT_TRUE(busy.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(busy.readAllStandardError().contains("cannot listen on 127.0.0.1:"));

    // A given secret must be strong enough and travel unescaped in a header, a query and a cookie.
    for (const char* weak : {"", "short-secret", "has space 0123456789", "semi;colon0123456789"}) {
        // The first two values are too short. The last two have 20 characters, more than the 19 of
        // the secret accepted above, so it is the space and the semicolon that get them refused.
        QProcess bad;
        bad.start(qEnvironmentVariable("LOREVANE_SIM_BINARY"), {"--port", "0", "--control-secret", weak});
        ASSERT_TRUE(bad.waitForFinished(30000));
        // A bad argument ends with 2, a busy port with 1, so callers can tell them apart.
        EXPECT_EQ(bad.exitCode(), 2) << weak;
        EXPECT_TRUE(bad.readAllStandardOutput().isEmpty()) << weak;
    }
}

// Goes from no header through malformed tokens to well-formed ones that were not issued, and ends
// with those that were. Each case must be refused with the same answer, or accepted.
TEST_F(LibrarySimTest, AcceptsOnlyTheTokensItIssued)
{
    const QString header = b64url(R"({"alg":"HS256"})");
    // An authorization of std::nullopt sends no header at all, which is a different case from
    // "Bearer " with nothing after it.
    const struct {
        const char* what;
        std::optional<QString> authorization;
        int status;
    } cases[] = {
        {"no header", std::nullopt, 401},
        {"empty bearer", QStringLiteral("Bearer "), 401},
        {"another scheme", "Basic " + sim().tokenFor("12345"), 401},
        {"two sections", QStringLiteral("Bearer abc.def"), 401},
        {"four sections", "Bearer " + sim().tokenFor("12345") + ".x", 401},
        {"payload not Base64url", "Bearer " + header + ".%%%.sig", 401},
        {"payload not JSON", "Bearer " + header + u'.' + b64url("not json") + ".sig", 401},
        {"no user code", "Bearer " + tokenWithPayload(R"({"data":{"user":{}}})"), 401},
        {"code not text or integer", "Bearer " + tokenWithPayload(R"({"data":{"user":{"code":1.5}}})"), 401},
        {"unknown reader", "Bearer " + tokenWithPayload(R"({"data":{"user":{"code":"S-9999"}}})"), 401},
        // Well formed and naming a known reader, but not the token issued to them: a forged signature.
        {"forged, numeric code", "Bearer " + tokenWithPayload(R"({"data":{"user":{"code":12345}}})"), 401},
        {"forged, text code", "Bearer " + tokenWithPayload(R"({"data":{"user":{"code":"S-0002"}}})"), 401},
        {"issued token, numeric code", "Bearer " + sim().tokenFor("12345"), 200},
        {"issued token, text code", "Bearer " + sim().tokenFor("S-0002"), 200},
        {"issued token of a reader without loans", "Bearer " + sim().tokenFor("S-0003"), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (c.authorization)
            headers.append({"Authorization", c.authorization->toUtf8()});
        // A refusal is an ordinary answer here, so the loop goes on and reports each case under
        // its own trace.
        const auto r = get(api("api/borrow-list"), headers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json");
        if (c.status == 401) {
            // The body is the same for all refusals, so it does not tell which rule failed.
            EXPECT_EQ(parse(r.body), (ordered_json{{"code", 401}, {"message", "Unauthorized"}}));
        }
    }
    // The rule holds on the read-token route as well, not only on the borrow list.
    EXPECT_EQ(get(api("api/read-content/EB0001")).status, 401);
}

TEST_F(LibrarySimTest, BorrowListCarriesEveryRecordKeyAndFollowsTheLoans)
{
    // The keys in the order they are sent. They are compared as a list, so a missing, added or
    // moved key fails the test.
    static const std::vector<std::string> keys = {"content_code",
                                                  "loan_date",
                                                  "returning_date",
                                                  "loan_date_formatted",
                                                  "returning_date_formatted",
                                                  "cover",
                                                  "title",
                                                  "synopsis",
                                                  "year",
                                                  "isbn",
                                                  "eisbn",
                                                  "type_code",
                                                  "sub_type_code",
                                                  "category_code",
                                                  "sub_category_code",
                                                  "author_code",
                                                  "publisher_code",
                                                  "author",
                                                  "publisher",
                                                  "type",
                                                  "sub_type",
                                                  "category",
                                                  "sub_category"};

    const auto r = borrowList("S-0002");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json");
    const ordered_json body = parse(r.body);
    EXPECT_EQ(body["code"], 200);
    EXPECT_EQ(body["message"], "OK");
    const auto& list = body["data"]["borrow_list"];
    // S-0002 is used because these three loans include records both with and without an eisbn.
    ASSERT_EQ(list.size(), 3u);
    bool sawNullEisbn = false, sawTextEisbn = false;
    for (const auto& item : list) {
        std::vector<std::string> itemKeys;
        for (const auto& [k, v] : item.items())
            itemKeys.push_back(k);
        EXPECT_EQ(itemKeys, keys);
        EXPECT_TRUE(item["year"].is_number_integer());
        // These two are left out because year is a number and eisbn may be null.
        for (const auto& k : keys)
            if (k != "year" && k != "eisbn") {
                EXPECT_TRUE(item[k].is_string()) << k;
            }
        // Collected over the whole list, since one record can show only one of the two forms.
        sawNullEisbn |= item["eisbn"].is_null();
        sawTextEisbn |= item["eisbn"].is_string();
        const std::string code = item["content_code"];
        // Covers are given as complete addresses on the simulator itself, so a client can load
        // them without knowing a base address.
        EXPECT_EQ(item["cover"], sim().baseUrl().toStdString() + "/covers/" + code + ".jpg");
    }
    EXPECT_TRUE(sawNullEisbn && sawTextEisbn) << "the sample has both forms of the only nullable field";
    // The list follows the order of the loans, not that of the codes in the request.
    EXPECT_EQ(list[0]["content_code"], "EB0003");

    EXPECT_TRUE(parse(borrowList("S-0003").body)["data"]["borrow_list"].empty());

    // The parsed answer needs a name: looping over a part of a temporary would leave the loop with
    // a dangling reference.
    auto codes = [&](const QString& reader) {
        const ordered_json answer = parse(borrowList(reader).body);
        std::vector<std::string> out;
        for (const auto& item : answer["data"]["borrow_list"])
            out.push_back(item["content_code"]);
        return out;
    };
    // Setting loans replaces the whole list. After the second call EB0006 is gone and EB0007
    // appears once, although it was in both.
    sim().setLoans("S-0003", {"EB0006", "EB0007"});
    EXPECT_EQ(codes("S-0003"), (std::vector<std::string>{"EB0006", "EB0007"}));
    sim().setLoans("S-0003", {"EB0007", "EB0008"});
    EXPECT_EQ(codes("S-0003"), (std::vector<std::string>{"EB0007", "EB0008"}));
    // An unknown book makes the control call fail, and the wrapper reports that as a
    // std::runtime_error.
    EXPECT_THROW(sim().setLoans("S-0003", {"NO-SUCH-BOOK"}), std::runtime_error);
    EXPECT_EQ(codes("S-0003"), (std::vector<std::string>{"EB0007", "EB0008"}))
        << "a refused change keeps the loans";

    // Borrowing through the web application's API adds to the list.
    const auto borrowed = post(m_nam, api("api/borrow/EB0001"), {bearer(sim().tokenFor("S-0003"))}, {});
    EXPECT_EQ(borrowed.status, 200);
    // A borrowed book goes to the end of the list, behind the loans set before.
    EXPECT_EQ(codes("S-0003"), (std::vector<std::string>{"EB0007", "EB0008", "EB0001"}));
}

// Follows one book from read token to PDF and opens it with two libraries: Qt for the pages and
// their text, Poppler for the outline.
TEST_F(LibrarySimTest, ReadTokenGivesTheBookAsAMultiPagePdfWithText)
{
    const QString token = readToken("12345", "EB0001");
    EXPECT_GE(token.size(), 20);
    // Exactly one token: resetAll before the test left none from earlier tests.
    EXPECT_EQ(sim().readTokens(), QStringList{token}) << "the control API lists issued read tokens in clear";
    // No bearer token is sent: the read token in the path is all that this route asks for.
    const auto r = get(api("api/get-content/" + token));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/pdf");
    EXPECT_EQ(r.body, sim().bookBytes("EB0001"));

    // The documents read from this buffer, so it has to stay open and outlive them. Being declared
    // first, it is destroyed last.
    QBuffer buffer;
    buffer.setData(r.body);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    ASSERT_EQ(doc.status(), QPdfDocument::Status::Ready);
    EXPECT_GT(doc.pageCount(), 1);
    // Page numbers count from 0 here. The title may be broken over several lines on the page,
    // hence the comparison without whitespace.
    EXPECT_TRUE(
        stripped(doc.getAllText(0).text()).contains(stripped("Petualangan Si Kancil di Hutan Larangan")));
    // The last page is checked too, so a book whose text stops after the first page would not
    // pass.
    EXPECT_FALSE(doc.getAllText(doc.pageCount() - 1).text().trimmed().isEmpty());
    // An outline, as the reader's outline panel shows: the title, the contents with a part per page, the end.
    buffer.seek(0);
    // Reads the same buffer again, which is why it was set back to its start after Qt had used it.
    const std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(&buffer);
    ASSERT_TRUE(poppler);
    const QVector<Poppler::OutlineItem> outline = poppler->outline();
    ASSERT_EQ(outline.size(), 3);
    EXPECT_EQ(outline[0].name(), QStringLiteral("Petualangan Si Kancil di Hutan Larangan"));
    EXPECT_EQ(outline[1].children().size(), doc.pageCount());
    // A missing destination gives a null pointer, so this has to stop the test before the next
    // line uses it.
    ASSERT_TRUE(outline[2].destination());
    EXPECT_EQ(outline[2].destination()->pageNumber(), doc.pageCount()); // counted from 1

    // Not lent to this reader, unknown book, unknown read token.
    EXPECT_EQ(get(api("api/read-content/EB0008"), {bearer(sim().tokenFor("12345"))}).status, 404);
    // A book that is not lent and one that does not exist get the same status.
    EXPECT_EQ(get(api("api/read-content/NOPE"), {bearer(sim().tokenFor("12345"))}).status, 404);
    const auto unknown = get(api("api/get-content/not-a-token"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(parse(unknown.body)["code"], 404);
}

TEST(LibrarySimReadTokens, ExpireAfterTheirLifetime)
{
    // The lifetime is a start option, so this test needs a simulator of its own, with tokens that
    // last one second.
    LibrarySim sim({"--read-token-ttl", "1"});
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    const auto r =
        http(nam, sim.config().apiBaseUrl() + "api/read-content/EB0001", {bearer(sim.tokenFor("12345"))});
    ASSERT_EQ(r.status, 200);
    const QString token = QString::fromStdString(parse(r.body)["data"]["token"].get<std::string>());
    // Has to come within that second, or it would already be refused.
    EXPECT_EQ(http(nam, sim.config().apiBaseUrl() + "api/get-content/" + token).status, 200);
    // The condition never holds, so this is a plain wait of 1.5 seconds, half a second past the
    // lifetime.
    waitUntil([] { return false; }, 1500);
    // An expired token gives 403, while one that was never issued gives 404.
    EXPECT_EQ(http(nam, sim.config().apiBaseUrl() + "api/get-content/" + token).status, 403);
}

TEST_F(LibrarySimTest, CoversAreJpegImages)
{
    const auto r = get(sim().baseUrl() + "/covers/EB0002.jpg");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "image/jpeg");
    // The bytes that a JPEG file starts with.
    EXPECT_TRUE(r.body.startsWith("\xFF\xD8\xFF"));
    QImage image;
    // Naming the format makes the load fail if the data is an image of another kind.
    ASSERT_TRUE(image.loadFromData(r.body, "JPG"));
    // The cover is upright, like a book.
    EXPECT_GT(image.height(), image.width());
    // A cover asked for under an unknown code is a 404, not a placeholder picture.
    EXPECT_EQ(get(sim().baseUrl() + "/covers/NOPE.jpg").status, 404);
}

// Checks the grown file in three ways: its size, the cross-reference section at its end, byte by
// byte, and its reading by a PDF library. Then the API must serve the same bytes.
TEST(LibrarySimBench, GrowsBenchBooksToTheRequestedSizeAsValidPdfs)
{
    // 3145728 bytes: the M of the option counts in units of 1024 times 1024.
    constexpr qint64 target = 3 * 1024 * 1024;
    LibrarySim sim({"--books", "2", "--book-bytes", "3M"});
    ASSERT_TRUE(sim.readerCodes().contains("bench"));
    const QByteArray book = sim.bookBytes("BENCH0002");
    // The size may miss the target by at most 16 bytes either way.
    EXPECT_NEAR(double(book.size()), double(target), 16.0);

    // The added cross-reference section must point exactly at its object and be found from the end.
    const auto startxref = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"))
                               .match(QString::fromLatin1(book.right(64)));
    // The last 64 bytes are enough for the keyword, the offset and the end marker. Latin-1 maps
    // each byte to one character, so binary bytes before them do no harm.
    ASSERT_TRUE(startxref.hasMatch());
    // PDF offsets count in bytes from the start of the file.
    const qint64 xrefAt = startxref.captured(1).toLongLong();
    // An offset that is wrong by one byte fails here, while many PDF readers would quietly rebuild
    // the table.
    ASSERT_TRUE(book.mid(xrefAt, 5) == "xref\n");
    const auto entry = QRegularExpression(QStringLiteral("^xref\\n(\\d+) 1\\n(\\d{10}) 00000 n"))
                           .match(QString::fromLatin1(book.mid(xrefAt, 40)));
    // The section lists one object: its number, a count of 1, and an entry that begins with a
    // ten-digit offset.
    ASSERT_TRUE(entry.hasMatch());
    // For example, an entry for object 12 must lead to the bytes "12 0 obj".
    EXPECT_TRUE(
        book.mid(entry.captured(2).toLongLong()).startsWith((entry.captured(1) + " 0 obj").toLatin1()));

    QBuffer buffer;
    buffer.setData(book);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    ASSERT_EQ(doc.status(), QPdfDocument::Status::Ready);
    EXPECT_GE(doc.pageCount(), 1);
    // Growing the file must leave the text of the first page readable.
    EXPECT_TRUE(doc.getAllText(0).text().contains("Bacaan Uji Beban"));

    // The API serves the same bytes to the bench reader.
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    const QString api = sim.config().apiBaseUrl();
    const auto list = parse(http(nam, api + "api/borrow-list", {bearer(sim.tokenFor("bench"))}).body);
    // One loan for each book asked for with --books.
    ASSERT_EQ(list["data"]["borrow_list"].size(), 2u);
    const auto rt =
        parse(http(nam, api + "api/read-content/BENCH0002", {bearer(sim.tokenFor("bench"))}).body);
    const auto content = http(nam, api + "api/get-content/" + QString::fromStdString(rt["data"]["token"]));
    // The full length is announced in advance, so a client can show progress and notice an answer
    // that was cut short.
    EXPECT_EQ(content.declaredLength, book.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of PDF.
    EXPECT_TRUE(content.body == book);
}

TEST_F(LibrarySimTest, StatusFaultsCountDownAndResetClearsThem)
{
    // The last argument is the number of answers to spoil; without it a fault stays on until it is
    // cleared.
    sim().setFault("borrow-list", "status", 503, 1);
    const auto first = borrowList("12345");
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(parse(first.body), (ordered_json{{"code", 503}, {"message", "Service Unavailable"}}));
    EXPECT_EQ(borrowList("12345").status, 200) << "a one-shot fault spoils one answer";

    sim().setFault("read-content", "status", 401);
    // Asked twice, to show that a fault without a count does not wear off.
    EXPECT_EQ(get(api("api/read-content/EB0001"), {bearer(sim().tokenFor("12345"))}).status, 401);
    EXPECT_EQ(get(api("api/read-content/EB0001"), {bearer(sim().tokenFor("12345"))}).status, 401);
    EXPECT_EQ(borrowList("12345").status, 200) << "faults are per route";
    sim().reset();
    EXPECT_EQ(get(api("api/read-content/EB0001"), {bearer(sim().tokenFor("12345"))}).status, 200);

    // Three bad switches: an unknown route, a status that is no failure, and an unknown kind. Each
    // is refused with an exception instead of being ignored, so a mistyped fault cannot let a test
    // pass unnoticed.
    EXPECT_THROW(sim().setFault("nowhere", "status", 500), std::runtime_error);
    EXPECT_THROW(sim().setFault("cover", "status", 200), std::runtime_error);
    EXPECT_THROW(sim().setFault("cover", "explode"), std::runtime_error);
}

TEST_F(LibrarySimTest, BodyFaultsChangeTypeSizeOrCompleteness)
{
    // The undisturbed answer, taken first as the measure for the spoilt ones.
    const ordered_json normal = parse(borrowList("12345").body);

    // The 0 fills the place of the status, which this kind of fault does not use; the 1 limits it
    // to one answer.
    sim().setFault("borrow-list", "wrong-content-type", 0, 1);
    const auto html = borrowList("12345");
    EXPECT_EQ(html.contentType, "text/html; charset=utf-8");
    // Only the label is wrong: the body is still the usual JSON.
    EXPECT_EQ(parse(html.body), normal);

    sim().setFault("borrow-list", "oversize-json", 0, 1);
    const auto big = borrowList("12345");
    EXPECT_GT(big.declaredLength, 51200);
    // The answer is large but complete.
    EXPECT_EQ(big.declaredLength, big.body.size());
    const ordered_json padded = parse(big.body);
    // The padding lies outside the data, so a client that copes with the size sees the same loans.
    EXPECT_EQ(padded["data"], normal["data"]);

    sim().setFault("get-content", "truncated", 0, 1);
    // Getting the read token uses another route, so it does not use up the one-shot fault.
    const auto cut = get(api("api/get-content/" + readToken("12345", "EB0002")));
    // The connection ends before the declared length is reached, which Qt reports as an error even
    // though the status line arrived.
    EXPECT_NE(cut.error, QNetworkReply::NoError);
    EXPECT_LT(cut.body.size(), cut.declaredLength);
}

TEST_F(LibrarySimTest, RedirectChainsAndTheCrossOriginHop)
{
    sim().setFault("borrow-list", "redirect-5", 0, 1);
    // Allows exactly five redirects, the length of the chain.
    const auto five = get(api("api/borrow-list"), {bearer(sim().tokenFor("12345"))}, 5);
    EXPECT_EQ(five.status, 200);
    EXPECT_EQ(five.error, QNetworkReply::NoError);
    // The address counts the hops, so the last one shows that the chain was followed in full.
    EXPECT_EQ(QUrlQuery(five.finalUrl).queryItemValue("__sim_hop"), "5");

    sim().setFault("borrow-list", "redirect-6", 0, 1);
    const auto six = get(api("api/borrow-list"), {bearer(sim().tokenFor("12345"))}, 5);
    // The same limit against a chain one longer: the client stops with an error.
    EXPECT_EQ(six.error, QNetworkReply::TooManyRedirectsError);

    // The hop lands on http://localhost:PORT, and the log shows what reached it.
    sim().clearRequests();
    sim().setFault("borrow-list", "cross-origin-redirect");
    const auto moved = get(api("api/borrow-list"), {bearer(sim().tokenFor("12345"))}, 5);
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.finalUrl.host(), "localhost");
    const auto log = sim().requests();
    // The request and its one redirect, which also guards the index accesses below.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0]["host"].toString(), QStringLiteral("127.0.0.1:%1").arg(sim().port()));
    EXPECT_EQ(log[1]["host"].toString(), QStringLiteral("localhost:%1").arg(sim().port()));
    EXPECT_EQ(log[1]["path"].toString(), "/api25/public/api/borrow-list");
    // This plain client passes the header on to the other host, and the log shows it. The
    // simulator records what arrives and does not filter it, so a test can rely on "absent"
    // meaning not sent.
    EXPECT_EQ(log[1]["authorization"].toString(), LibrarySim::maskedAuthorization(sim().tokenFor("12345")));
}

TEST_F(LibrarySimTest, OutageAnswers503EverywhereButTheControlEndpoints)
{
    // Stays on until it is switched off. The control calls must keep working meanwhile, since one
    // of them ends the outage.
    sim().setOutage(true);
    EXPECT_EQ(borrowList("12345").status, 503);
    EXPECT_EQ(get(sim().baseUrl() + "/covers/EB0001.jpg").status, 503);
    const auto page = get(sim().config().webAppBaseUrl() + "/");
    EXPECT_EQ(page.status, 503);
    // Web pages fail as HTML, unlike the API's JSON errors, so a browser has something to show.
    EXPECT_TRUE(page.contentType.startsWith("text/html"));
    EXPECT_EQ(sim().control("outage").object()["outage"].toBool(), true);
    sim().setOutage(false);
    EXPECT_EQ(borrowList("12345").status, 200);
    EXPECT_EQ(get(sim().config().webAppBaseUrl() + "/").status, 200);
}

TEST_F(LibrarySimTest, StallHoldsOneAnswerWithoutBlockingOthers)
{
    // On a raw connection, to see exactly what is sent: Qt's client resends a request after an early close.
    sim().setFault("get-content", "stall");
    // A connection of its own, which stays open during the checks below.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim().port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Building the request line also fetches a read token over HTTP; that route has no fault and
    // answers normally.
    socket.write("GET /api25/public/api/get-content/" + readToken("12345", "EB0001").toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray head;
    // The headers may arrive in several pieces, so they are collected until the blank line that
    // ends them.
    ASSERT_TRUE(waitUntil([&] {
        head += socket.readAll();
        return head.contains("\r\n\r\n");
    })) << "the headers come";
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200"));
    // The length of the whole book is announced although no body follows, so a client has reason
    // to go on waiting.
    EXPECT_TRUE(
        head.contains("Content-Length: " + QByteArray::number(sim().bookBytes("EB0001").size()) + "\r\n"));
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << "no body byte after the headers";
    // A false result is the expected one: the wait runs for its full second without a byte
    // arriving.
    EXPECT_FALSE(waitUntil([&] { return socket.bytesAvailable() > 0; }, 1000)) << "the body does not come";

    EXPECT_EQ(borrowList("12345").status, 200) << "other requests are served meanwhile";

    sim().reset();
    // The connection was not asked to close, so its end shows that clearing the fault ended the
    // held answer.
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000))
        << "clearing the fault releases the answer and closes its connection";
    // The answer is given up, not completed late.
    EXPECT_TRUE(socket.readAll().isEmpty());
}

TEST(LibrarySimShutdown, StopsPromptlyWhileAnAnswerStalls)
{
    // Created here and not shared, because the test has to destroy it while an answer is held.
    auto sim = std::make_unique<LibrarySim>();
    sim->setFault("cover", "stall");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /covers/EB0001.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Waiting for the first bytes makes sure that the stall has begun before the shutdown is
    // timed.
    ASSERT_TRUE(waitUntil([&] { return socket.bytesAvailable() > 0; }, 5000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 200"));

    QElapsedTimer timer;
    timer.start();
    // Runs the destructor, which stops the process.
    sim.reset();
    // Far below the wait of a held answer, which would otherwise go on for as long as the fault is
    // set.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(LibrarySimTest, ControlEndpointsRefuseOtherLoopbackAddresses)
{
    // Binding before connecting sets the address that the simulator sees as the caller. Linux
    // accepts the whole 127 range as loopback; elsewhere the bind may fail, and the test is
    // skipped.
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))))
        GTEST_SKIP() << "cannot bind 127.0.0.2 here";
    socket.connectToHost(QHostAddress::LocalHost, sim().port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Everything else right: only the caller's address differs.
    socket.write("GET /__sim/readers HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(sim().port()) +
                 "\r\nX-Sim-Secret: " + sim().controlSecret().toUtf8() + "\r\nConnection: close\r\n\r\n");
    // The request asks for the connection to be closed, so its end means that the whole answer has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    const QByteArray answer = socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 403")) << answer.left(80).toStdString();
    // The readers route would list tokens; the refusal must not contain any.
    EXPECT_FALSE(answer.contains("token"));
}

TEST_F(LibrarySimTest, ControlCallsNeedTheSecretAndOneOfTheListenersNames)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The secret may come in a header, in the query or in a cookie. The table tries each way with
    // right and wrong values, then adds the browser's own headers and foreign Host names.
    const QByteArray secret = sim().controlSecret().toUtf8();
    QByteArray wrong = secret;
    // Only the last character changes, so the wrong secret has the right length. The shorter and
    // longer variants are cases of their own.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const QByteArray port = QByteArray::number(sim().port());
    // Browsers do not separate cookies by port, so the name carries it. Otherwise two simulators
    // on one machine would overwrite each other's cookie.
    const QByteArray cookie = "lv_sim_" + port + "=";
    // Each case tries to switch the outage on, an effect that can be read back afterwards.
    const struct {
        const char* what;
        QByteArray query; // after outage?on=1
        Headers headers;
        int status;
    } cases[] = {
        {"no secret", "", {}, 403},
        {"wrong secret in the header", "", {{"X-Sim-Secret", wrong}}, 403},
        {"a prefix of the secret", "", {{"X-Sim-Secret", secret.chopped(1)}}, 403},
        {"the secret and more", "", {{"X-Sim-Secret", secret + "0"}}, 403},
        {"wrong secret in the query", "&secret=" + wrong, {}, 403},
        {"wrong secret in the cookie", "", {{"Cookie", cookie + wrong}}, 403},
        {"a wrong header is not rescued by the query", "&secret=" + secret, {{"X-Sim-Secret", wrong}}, 403},
        {"another port's cookie", "", {{"Cookie", "lv_sim_1=" + secret}}, 403},
        {"right secret in the header", "", {{"X-Sim-Secret", secret}}, 200},
        {"right secret in the query", "&secret=" + secret, {}, 200},
        {"right secret in the cookie", "", {{"Cookie", cookie + secret}}, 200},
        {"cookie on our own page's fetch",
         "",
         {{"Cookie", cookie + secret}, {"Sec-Fetch-Site", "same-origin"}},
         200},
        {"cookie on a fetch from another local port's page",
         "",
         {{"Cookie", cookie + secret}, {"Sec-Fetch-Site", "same-site"}},
         403},
        {"cookie on a fetch from another site",
         "",
         {{"Cookie", cookie + secret}, {"Sec-Fetch-Site", "cross-site"}},
         403},
        {"right secret, foreign Host", "", {{"X-Sim-Secret", secret}, {"Host", "evil.example:" + port}}, 403},
        {"right secret, Host without the port", "", {{"X-Sim-Secret", secret}, {"Host", "127.0.0.1"}}, 403},
        {"right secret, Host on another port", "", {{"X-Sim-Secret", secret}, {"Host", "localhost:1"}}, 403},
        {"right secret, Host localhost:PORT",
         "",
         {{"X-Sim-Secret", secret}, {"Host", "localhost:" + port}},
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with the outage off, so what is read back can only come from that
        // case's own request.
        sim().setOutage(false);
        const auto r = get(sim().baseUrl() + "/__sim/outage?on=1" + QString::fromLatin1(c.query), c.headers);
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        // Read through the test's own control connection, which has the right secret. This catches
        // a request that was refused but carried out all the same.
        EXPECT_EQ(sim().control("faults").object()["outage"].toBool(), c.status == 200)
            << "took effect only when served";
        if (c.status == 403) {
            EXPECT_TRUE(parse(r.body).contains("error")) << r.body.toStdString();
            // An error text that repeats the expected secret would give it away.
            EXPECT_FALSE(r.body.contains(secret));
        }
    }
    // The last case switched it on, and the requests below would then get 503.
    sim().setOutage(false);

    // Without the secret no route reveals a token or changes anything.
    sim().setFault("cover", "status", 404);
    // The fault serves as a marker: if a refused reset took effect, the cover would come back with
    // 200. This is also the first of the three logged requests.
    EXPECT_EQ(get(sim().baseUrl() + "/covers/EB0001.jpg").status, 404);
    // Leaves one issued read token and the second log entry, for the checks at the end.
    readToken("12345", "EB0001");
    // Covers routes that reveal something and routes that change something. The unknown route is
    // refused like the others, so the answer does not tell which routes exist.
    for (const char* target : {"", "readers", "read-tokens", "requests?clear=1", "reset?all=1",
                               "book?code=EB0001", "loans?reader=12345&set=", "no-such-route"}) {
        const auto r = get(sim().baseUrl() + "/__sim/" + target);
        EXPECT_EQ(r.status, 403) << target;
        EXPECT_FALSE(r.body.contains(sim().tokenFor("12345").toUtf8())) << target;
        // The book route would answer with the PDF itself.
        EXPECT_FALSE(r.body.contains("%PDF")) << target;
    }
    EXPECT_EQ(get(sim().baseUrl() + "/covers/EB0001.jpg").status, 404) << "the fault is still set";
    EXPECT_EQ(sim().readTokens().size(), 1);
    // The two cover requests and the one for the read token. Calls to the control routes are not
    // logged, so the refused ones do not add to the count.
    EXPECT_EQ(sim().requests().size(), 3) << "the log was not cleared";
    // The refused loans call with its empty list would have taken both loans away.
    EXPECT_EQ(sim().control("loans?reader=12345").object()["loans"].toArray().size(), 2);
}

TEST_F(LibrarySimTest, TheTourLinkBecomesAStrictCookieForTheControlPage)
{
    const QString secret = sim().controlSecret();
    // Redirects are not followed here, so the answer that sets the cookie can be checked itself.
    const auto link = get(sim().baseUrl() + "/__sim/?secret=" + secret);
    EXPECT_EQ(link.status, 303);
    EXPECT_EQ(link.location, "/__sim/") << "the address bar keeps the bare page";
    const QString setCookie = QString::fromLatin1(link.setCookie);
    const QString pair = QStringLiteral("lv_sim_%1=%2").arg(sim().port()).arg(secret);
    // The semicolon in the comparison makes sure that the value ends with the secret and has
    // nothing added to it.
    EXPECT_TRUE(setCookie.startsWith(pair + u';')) << setCookie.toStdString();
    // The cookie goes only to the control pages, scripts cannot read it, and browsers leave it out
    // of requests that come from other sites.
    for (const char* attribute : {"Path=/__sim", "HttpOnly", "SameSite=Strict"})
        EXPECT_TRUE(setCookie.contains(QLatin1String(attribute))) << attribute;

    // A browser sends "none" when the user opens an address directly, which is how the page is
    // reached from a bookmark or the address bar.
    const auto page =
        get(sim().baseUrl() + "/__sim/", {{"Cookie", pair.toUtf8()}, {"Sec-Fetch-Site", "none"}});
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Mulai gangguan"));
    EXPECT_FALSE(page.body.contains(secret.toUtf8())) << "its script needs no secret: the cookie goes along";
    // A secret with one character too many must not be turned into a cookie.
    EXPECT_EQ(get(sim().baseUrl() + "/__sim/?secret=" + secret + "0").status, 403);
}

TEST_F(LibrarySimTest, RequestLogShowsIdentityHeadersButNoSecret)
{
    const QString token = sim().tokenFor("12345");
    // From here on the log holds exactly the five requests below, in that order.
    sim().clearRequests();
    get(api("api/borrow-list"), {bearer(token),
                                 {"uuid", "0b7c2f5e-1111-4222-8333-944455556666"},
                                 {"uid2", "12345"},
                                 {"uid", "12345"}});
    // The second entry: its answer carries the read token whose trace in the log is checked
    // further down.
    const QString readTok = readToken("12345", "EB0001");
    get(api("api/get-content/" + readTok));
    get(sim().config().webAppBaseUrl() + "/?token=" + token + "&os=macos");
    get(api("api/borrow-list"), {{"Authorization", "Bearer "}});

    const auto log = sim().requests();
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0]["method"].toString(), "GET");
    EXPECT_EQ(log[0]["route"].toString(), "borrow-list");
    // The masked form still identifies the token, so tests can compare identities without having
    // it in clear.
    EXPECT_EQ(log[0]["authorization"].toString(), LibrarySim::maskedAuthorization(token));
    EXPECT_EQ(log[0]["uuid"].toString(), "0b7c2f5e-1111-4222-8333-944455556666");
    EXPECT_EQ(log[0]["uid2"].toString(), "12345");
    EXPECT_EQ(log[0]["uid"].toString(), "12345");
    // Null stands for a header that was not sent.
    EXPECT_TRUE(log[2]["authorization"].isNull());
    EXPECT_TRUE(log[2]["uuid"].isNull() && log[2]["uid2"].isNull() && log[2]["uid"].isNull());
    // The token is part of the path here, so the log puts its fingerprint in that place and keeps
    // the rest.
    EXPECT_EQ(log[2]["path"].toString(), "/api25/public/api/get-content/" + LibrarySim::fingerprint(readTok));
    // In a query only the value of the token is replaced; the parameters around it stay readable.
    EXPECT_EQ(log[3]["path"].toString(),
              "/webapp/public/?token=" + LibrarySim::fingerprint(token) + "&os=macos");
    // An empty token is shown as it came, since there is nothing to hide, and stays distinct from
    // a missing header.
    EXPECT_EQ(log[4]["authorization"].toString(), "Bearer ");

    // Searches the whole answer of the control route as text, so a token in a field that is not
    // checked above would also be found.
    const QByteArray all = QJsonDocument(sim().control("requests")).toJson();
    EXPECT_FALSE(all.contains(token.toUtf8()));
    EXPECT_FALSE(all.contains(readTok.toUtf8()));
}

TEST_F(LibrarySimTest, WebPagesSignInBorrowListAndSignOut)
{
    const QString web = sim().config().webAppBaseUrl();
    // The parameters are those a desktop client adds; the page has to come up with them.
    const auto login = get(web + "/login?key=abc&platform=desktop&os=macos");
    ASSERT_EQ(login.status, 200);
    EXPECT_TRUE(login.contentType.startsWith("text/html"));
    for (const char* name : {"Budi Santoso", "Ani Lestari", "Rudi Hartono"})
        EXPECT_TRUE(login.body.contains(name)) << name;

    // Signing in leads to the home address carrying the token, and opens a session.
    const auto signIn = post(m_nam, web + "/login", {}, "reader=S-0002");
    // The redirect is not followed, so both its target and the cookie can be read from one answer.
    EXPECT_EQ(signIn.status, 302);
    // The location may be relative, so it is resolved against the home address before the
    // comparison.
    EXPECT_EQ(QUrl(web + "/").resolved(QUrl(QString::fromUtf8(signIn.location))).toString(),
              web + "/?token=" + sim().tokenFor("S-0002"));
    // Keeps only the name and value, which is the part that a browser sends back.
    const QByteArray session = signIn.setCookie.left(signIn.setCookie.indexOf(';'));
    ASSERT_TRUE(session.startsWith("lv_session="));
    // The session is sent by hand, as the cookie jar is switched off. The greeting shows which
    // reader it belongs to.
    EXPECT_TRUE(get(web + "/", {{"Cookie", session}}).body.contains("Halo, Ani Lestari!"));

    // The catalogue borrows through the API and marks the loan with a history update.
    const auto catalogue = get(web + "/catalog", {{"Cookie", session}});
    EXPECT_TRUE(catalogue.body.contains("history.pushState"));
    EXPECT_TRUE(catalogue.body.contains("is_borrow=1"));
    EXPECT_TRUE(catalogue.body.contains("/api25/public/api/borrow/"));

    // The %2C is an encoded comma: the page takes the list of downloaded books from its address
    // and needs no session for it.
    const auto shelf = get(web + "/bookshelf?downloaded_books=EB0003%2CEB0004");
    EXPECT_TRUE(shelf.body.contains("data-code=\"EB0003\"") && shelf.body.contains("data-code=\"EB0004\""));

    // Automatic sign-in sets the session and goes to the second host's reader; foreign targets go home.
    const QString target = sim().config().altReaderBaseUrl() + "EB0003/0";
    const auto autoSignIn = get(web + "/autoSignin?key=k&auth_token=" + sim().tokenFor("12345") +
                                "&targetUrl=" + QUrl::toPercentEncoding(target));
    EXPECT_EQ(autoSignIn.status, 302);
    // The target was percent-encoded inside the query and has to come back decoded once and
    // otherwise unchanged.
    EXPECT_EQ(autoSignIn.location, target.toUtf8());
    EXPECT_TRUE(autoSignIn.setCookie.startsWith("lv_session="));
    const auto foreign = get(web + "/autoSignin?key=k&auth_token=" + sim().tokenFor("12345") +
                             "&targetUrl=" + QUrl::toPercentEncoding("https://elsewhere.example/"));
    // The foreign target is dropped, not refused: the reader still lands on a page of the library.
    EXPECT_EQ(foreign.location, "/webapp/public/");

    // The same book opens at both reader addresses, on the library's host and on the second one.
    for (const QString& reader : {web + "/reader/EB0003/0?key=k", target}) {
        const auto page = get(reader);
        EXPECT_EQ(page.status, 200) << reader.toStdString();
        EXPECT_TRUE(page.body.contains("Sejarah Kerajaan-Kerajaan Nusantara")) << reader.toStdString();
    }
    EXPECT_EQ(get(web + "/reader/NOPE/0").status, 404);
    EXPECT_EQ(get(web).location, "/webapp/public/") << "the base address without its slash redirects home";

    const auto logout = get(web + "/logout", {{"Cookie", session}});
    EXPECT_EQ(logout.status, 200);
    // An age of 0 tells the browser to delete its cookie.
    EXPECT_TRUE(logout.setCookie.contains("Max-Age=0"));
    // The old cookie is sent once more, to show that the simulator itself has ended the session
    // and does not rely on the browser.
    EXPECT_FALSE(get(web + "/", {{"Cookie", session}}).body.contains("Halo,")) << "the session is gone";
}

// Compares the pages in three states: switch off, on, and off again. Bodies taken before the
// switch serve as the measure for the other two.
TEST_F(LibrarySimTest, ServiceWorkerSwitchDecidesWhetherTheWorkerAnswersNavigations)
{
    const QString web = sim().config().webAppBaseUrl();
    // Fetches the worker script and checks its headers on each call, so these hold in both
    // positions of the switch.
    auto worker = [&] {
        const auto r = get(web + "/sw.js");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, "text/javascript");
        EXPECT_EQ(r.cacheControl, "no-cache") << "a flip must reach the browser's next update check";
        return r.body;
    };
    // Every page of /webapp/public/, signed in or not, error pages included; the second host's reader is not
    // in the worker's scope.
    const QStringList pages = {web + "/login",
                               web + "/catalog",
                               web + "/bookshelf?downloaded_books=EB0001",
                               web + "/reader/EB0001/0",
                               web + "/?token=" + sim().tokenFor("12345"),
                               web + "/logout",
                               web + "/no-such-page"};
    const QString otherHostReader = sim().config().altReaderBaseUrl() + "EB0001/0";
    // Fetches the pages in a fixed order, so that one index means the same page in the lists
    // before and during. No cookie is sent, so the logout in the list does not affect later
    // rounds.
    auto bodies = [&] {
        QList<QByteArray> out;
        for (const QString& page : pages)
            out << get(page).body;
        return out;
    };
    // Appears in the pages only through the added script, so its absence shows that the script is
    // not there.
    const QByteArray marker = "dataset.swControlled";

    // With the switch off the worker has a fetch listener that never responds, so the browser
    // loads pages as if there were none.
    const QByteArray passThrough = worker();
    EXPECT_EQ(passThrough, "self.addEventListener('fetch', () => {});\n");
    const QList<QByteArray> before = bodies();
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_FALSE(before[i].contains(marker)) << pages[i].toStdString();

    // The control route keeps the switch behind the secret, refuses bad values and reports the state.
    EXPECT_EQ(get(sim().baseUrl() + "/__sim/service-worker?navigations=1").status, 403);
    // The default is the opposite of the expected value, so a missing field fails the check
    // instead of passing for false.
    EXPECT_EQ(sim().control("service-worker").object()["navigations"].toBool(true), false);
    // Only the status is tested here; the reading after the next call shows the value that was set
    // properly.
    EXPECT_THROW(sim().control("service-worker?navigations=yes please"), std::runtime_error);
    sim().setServiceWorkerNavigations(true);
    EXPECT_EQ(sim().control("service-worker").object()["navigations"].toBool(false), true);

    // The script changes with the switch, and that difference is what makes a browser install the
    // new worker.
    const QByteArray answering = worker();
    for (const char* line :
         {"self.addEventListener('install', e => self.skipWaiting());\n",
          "self.addEventListener('activate', e => e.waitUntil(self.clients.claim()));\n",
          "if (event.request.mode === 'navigate') event.respondWith(fetch(event.request));"})
        EXPECT_TRUE(answering.contains(line)) << line;
    // The same pages again, now with the registration in them.
    const QList<QByteArray> during = bodies();
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        EXPECT_TRUE(during[i].contains("register('/webapp/public/sw.js', { scope: '/webapp/public/' })"));
        EXPECT_TRUE(during[i].contains("document.body.dataset.sw = '1'"));
        EXPECT_TRUE(during[i].contains(marker));
        // The page itself is unchanged: the registration is added just before the body ends.
        const qsizetype end = before[i].lastIndexOf("</body>");
        // A page without a closing body tag gives -1, and the cut below would then compare the
        // wrong parts.
        ASSERT_GT(end, 0);
        // The old text up to the closing tag must still come first and the rest must still come
        // last, so additions can only lie between them.
        EXPECT_TRUE(during[i].startsWith(before[i].left(end)));
        EXPECT_TRUE(during[i].endsWith(before[i].mid(end)));
    }
    EXPECT_FALSE(get(otherHostReader).body.contains(marker));

    sim().setServiceWorkerNavigations(false);
    EXPECT_EQ(worker(), passThrough);
    EXPECT_EQ(bodies(), before) << "off, the pages are as they were, byte for byte";

    sim().setServiceWorkerNavigations(true);
    // The switch is on when the reset comes, so the checks below show that resetAll turns it off
    // as well.
    sim().resetAll();
    EXPECT_EQ(sim().control("service-worker").object()["navigations"].toBool(true), false);
    EXPECT_EQ(worker(), passThrough);
}

TEST(LibrarySimServiceWorker, CommandLineStartsWithTheWorkerAnsweringNavigations)
{
    // The switch can be on from the start, before a first page is served, which a later control
    // call could not guarantee.
    LibrarySim sim({"--sw-navigations"});
    EXPECT_EQ(sim.control("service-worker").object()["navigations"].toBool(false), true);
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    EXPECT_TRUE(http(nam, sim.config().webAppBaseUrl() + "/sw.js").body.contains("event.respondWith("));
}

// Runs a table of single targets first, then a chain of two bounces that ends at the home page
// with a token.
TEST_F(LibrarySimTest, BounceRedirectsOnlyToTheListenersOwnNames)
{
    const QString port = QString::number(sim().port());
    const QString web = sim().config().webAppBaseUrl();
    // The target is encoded as a whole, so that its own ? and & belong to it and not to the bounce
    // address.
    auto bounce = [&](const QString& to) {
        return web + "/bounce?to=" + QString::fromLatin1(QUrl::toPercentEncoding(to));
    };
    const struct {
        const char* what;
        QString to;
        int status;
    } cases[] = {
        {"first name", "http://127.0.0.1:" + port + "/webapp/public/?a=1", 302},
        {"second name", "http://localhost:" + port + "/web/public/reader/EB0001/0", 302},
        {"another host", "http://evil.example:" + port + "/", 400},
        {"another port", "http://127.0.0.1:1/", 400},
        {"no port", "http://localhost/", 400},
        {"https", "https://localhost:" + port + "/", 400},
        {"a path only", "/webapp/public/", 400},
        {"scheme-relative", "//localhost:" + port + "/", 400},
        {"our name as the user part", "http://127.0.0.1:" + port + "@evil.example/", 400},
        {"a user part", "http://user@localhost:" + port + "/", 400},
        {"a line break", "http://localhost:" + port + "/\r\nSet-Cookie: a=b", 400},
        {"nothing", "", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = get(bounce(c.to));
        EXPECT_EQ(r.status, c.status);
        // An accepted target is passed on exactly as given; a refused one leaves no Location at
        // all.
        EXPECT_EQ(r.location, c.status == 302 ? c.to.toUtf8() : QByteArray());
        // The target with the line break must not be able to add a header of its own to the
        // answer.
        EXPECT_TRUE(r.setCookie.isEmpty());
    }
    // A missing parameter is treated like an empty one.
    EXPECT_EQ(get(web + "/bounce").status, 400);

    // Library, other origin, library with the sign-in token: the chain a test builds with it.
    const QString home = web + "/?token=" + sim().tokenFor("12345");
    sim().clearRequests();
    const auto chain = get(bounce("http://localhost:" + port + "/webapp/public/bounce?to=" +
                                  QString::fromLatin1(QUrl::toPercentEncoding(home))),
                           {}, 5);
    EXPECT_EQ(chain.status, 200);
    // The token has survived both layers of encoding unchanged.
    EXPECT_EQ(chain.finalUrl.toString(), home);
    EXPECT_TRUE(chain.body.contains("Halo, Budi Santoso!"));
    const auto log = sim().requests();
    // The two bounces and the home page.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0]["host"].toString(), "127.0.0.1:" + port);
    EXPECT_EQ(log[1]["host"].toString(), "localhost:" + port);
    EXPECT_EQ(log[2]["host"].toString(), "127.0.0.1:" + port);
    // The token rides inside the bounce addresses; the log shows it as a fingerprint there too.
    const QString masked = web + "/?token=" + LibrarySim::fingerprint(sim().tokenFor("12345"));
    // At the second hop one layer of encoding is left, so decoding once gives the readable
    // address, with the fingerprint where the token was.
    EXPECT_EQ(QUrl::fromPercentEncoding(log[1]["path"].toString().toUtf8()),
              "/webapp/public/bounce?to=" + masked);
    EXPECT_FALSE(
        QJsonDocument(sim().control("requests")).toJson().contains(sim().tokenFor("12345").toUtf8()));
}

// Sends broken requests over raw sockets, since Qt's HTTP client would not produce them.
TEST_F(LibrarySimTest, SurvivesGarbageOnTheWire)
{
    // In turn: bytes that are no text, a line that is not HTTP, an address of 20000 characters,
    // and a well-formed request whose token has control and non-ASCII bytes.
    const QByteArray inputs[] = {
        QByteArray(4096, '\xAB') + "\r\n\r\n",
        "NOT-HTTP\r\n\r\n",
        "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /api25/public/api/borrow-list HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
        "\x01\x02.\xff.\r\n\r\n",
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.left(40).toStdString());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim().port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(input);
        // The result is not needed: if nothing arrives within three seconds, the next check fails
        // on the empty answer.
        waitUntil([&] { return socket.bytesAvailable() > 0; }, 3000);
        // Each input gets an answer from the 4xx range, not a dropped connection or a server
        // error; which status it is does not matter.
        EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 4"));
    }
    // The same process still serves a normal request afterwards.
    EXPECT_EQ(borrowList("12345").status, 200);
}

} // namespace
