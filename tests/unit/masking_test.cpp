// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/logging.h"
#include "core/masking.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace lorevane;
using namespace lorevane::masking;

namespace {

// Checks that secrets are replaced by "***" before text reaches a log, at three levels: a single
// address, a single header, and free text that may hold either. The last test installs the handler
// that applies this to the whole process and sends lines through Qt's own logging. Harmless text
// has to come out unchanged, so the tests look for masking that goes too far as well as too
// little.
const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJkYXRhIjp7InVzZXIiOnsiY29kZSI6IjEyMyJ9fX0.c2ln");

TEST(Masking, HidesTokensInAddresses)
{
    // A parameter name is matched whole and in either case: TOKEN is masked, mytoken is not. The
    // value runs up to the next "&" or "#", an empty one stays empty, and the percent-encoded "&"
    // and "=" of a nested address count too. After get-content/ the secret is a path segment and
    // ends at the "?".
    struct {
        QString in, out;
    } cases[] = {
        {"https://h/webapp/public/?token=" + jwt + "&x=1", "https://h/webapp/public/?token=***&x=1"},
        {"https://h/autoSignin?key=k&auth_token=abc.def.ghi&targetUrl=x",
         "https://h/autoSignin?key=k&auth_token=***&targetUrl=x"},
        {"https://h/p?TOKEN=secret#f", "https://h/p?TOKEN=***#f"},
        {"https://h/api25/public/api/get-content/READTOKEN123", "https://h/api25/public/api/get-content/***"},
        {"https://h/p?mytoken=visible&token=", "https://h/p?mytoken=visible&token="},
        {"https://h/p?x=%26token%3Dsecret", "https://h/p?x=%26token%3D***"},
        // QUrl leaves an apostrophe unencoded, so it must not end a secret early.
        {"https://h/p?auth_token=ab'cd&token=x'y#f", "https://h/p?auth_token=***&token=***#f"},
        {"https://h/api25/public/api/get-content/rt'42?x=1",
         "https://h/api25/public/api/get-content/***?x=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskUrl(c.in).toStdString(), c.out.toStdString());
}

TEST(Masking, HidesAuthorizationAndBodies)
{
    // The scheme stays readable when there is one; a value without a scheme is hidden whole.
    EXPECT_EQ(maskHeader("Authorization", "Bearer " + jwt), QStringLiteral("Bearer ***"));
    EXPECT_EQ(maskHeader("authorization", "opaque"), QStringLiteral("***"));
    EXPECT_EQ(maskHeader("uuid", "abc"), QStringLiteral("abc"));

    // The value holds escaped quotes. A match that stopped at the first inner quote would leave
    // "secret" in the line.
    const QString body = QStringLiteral(R"({"code":200,"data":{"token":"rt-\"42\"-secret"}})");
    const QString masked = maskText(body);
    EXPECT_FALSE(masked.contains(QStringLiteral("secret")));
    EXPECT_TRUE(masked.contains(QStringLiteral(R"("token":"***")")));

    // The same token twice, once behind a header name and once bare, so both ways of finding it
    // are needed.
    const QString line = maskText("request failed: Authorization: Bearer " + jwt + " and " + jwt);
    EXPECT_FALSE(line.contains(jwt)) << line.toStdString();
    // Looks for the start of the token's middle part, which would show a token masked only in
    // part.
    EXPECT_FALSE(line.contains(QStringLiteral("eyJkYXRh")));
}

// The shapes the process-wide handler hides in any line, whoever wrote it.
TEST(Masking, HidesCookiesIdentityAndKeyShapesInFreeText)
{
    // In free text these values are found by their shape, with no field name to go by.
    const QString key = QStringLiteral("q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80="); // 32 bytes
    const QString iv = QStringLiteral("ABEiM0RVZneImaq7zN3u/w==");                      // 16 bytes
    EXPECT_EQ(maskHeader("Set-Cookie", "session=abc; HttpOnly"), QStringLiteral("***"));
    EXPECT_EQ(maskHeader("cookie", "session=abc"), QStringLiteral("***"));
    EXPECT_EQ(maskHeader("uid", "12345"), QStringLiteral("***"));
    EXPECT_EQ(maskHeader("UID2", "12345"), QStringLiteral("***"));
    // The two JSON rows are the reverse: their values do not look like keys, so the field names
    // encrypt_key and iv have to give them away.
    struct {
        QString in;
        QString secret;
    } cases[] = {
        {"Set-Cookie: lv_session=s3cr3t; Path=/; HttpOnly", "s3cr3t"},
        {"request headers: Cookie: lv_session=s3cr3t", "s3cr3t"},
        {" uid: S-0002", "S-0002"},
        {"stored key " + key + " for EB0001", key},
        {"iv=" + iv, iv},
        {R"({"encrypt_key":"not-base64-but-secret","x":1})", "not-base64-but-secret"},
        {R"({"iv":"also-secret"})", "also-secret"},
        {"console: token is " + jwt, jwt},
    };
    for (const auto& c : cases) {
        const QString masked = maskText(c.in);
        EXPECT_FALSE(masked.contains(c.secret)) << masked.toStdString();
        // Needed besides the check above, which would also pass if the secret were dropped without
        // a trace.
        EXPECT_TRUE(masked.contains(QStringLiteral("***"))) << masked.toStdString();
    }
    // Lines without secrets stay as they are.
    for (const char* plain : {"uuid: 0b5e9c3a-2f47-4d8e-9a61-7c3f0e2d1b84", "cover exist: true",
                              "handle url: https://lib.example/webapp/public/bookshelf"})
        EXPECT_EQ(maskText(QString::fromLatin1(plain)), QString::fromLatin1(plain));
}

// Installed by the host first thing: every category's lines are masked before the handler behind it sees them.
TEST(Masking, TheProcessHandlerMasksEveryLine)
{
    test::LogCapture capture; // stands for the handler that was in place
    // Has to come after the capture: the masking handler passes lines on to the handler it finds
    // in place.
    logging::installMaskingHandler();
    qCDebug(lcBrowser).noquote() << "js says https://lib.example/?token=abc.def";
    qWarning().noquote() << "Set-Cookie: lv_session=s3cr3t";
    // Qt's PDF search quoting a book's text around a match.
    qWarning() << "search string"
               << "function"
               << "not found in context"
               << "Bessel Functions of Real Argument";
    qInstallMessageHandler(nullptr); // hand the process back to the capture's restore
    const QStringList lines = capture.lines();
    // Three lines were logged. The one that quotes the book's text is dropped whole, not masked,
    // since nothing in its shape marks which words are private. The check also guards the two
    // index accesses below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("js says https://lib.example/?token=***"));
    EXPECT_EQ(lines[1], QStringLiteral("Set-Cookie: ***"));
}

} // namespace
