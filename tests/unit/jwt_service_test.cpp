// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"
#include "core/services/jwt_service.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>

using lorevane::FormatException;
using lorevane::JwtService;

namespace {

// Builds tokens by hand, feeds them to JwtService::decode and checks that it returns the code
// found at data.user.code in the payload or throws a FormatException with the right message. The
// helpers encode a payload and set it between a fixed header and a fixed signature, so a case
// varies just the part it is about. One table holds both outcomes: rows with an expected code are
// compared with the result, the others have to throw. The expected messages tell apart failures in
// the split, the Base64, the UTF-8, the JSON and the lookup.
const QString kHeader = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9");

// The default options give the form JWT sections use, the URL alphabet without padding; the
// alphabet and padding cases pass their own.
QString section(const QByteArray& bytes, QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                                             QByteArray::OmitTrailingEquals)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

QString token(const QByteArray& payload)
{
    return kHeader + u'.' + section(payload) + QStringLiteral(".c2ln");
}

struct Case {
    const char* name;
    QString token;
    std::optional<QString> code; // expected user code, or
    QString error;               // expected FormatException message (prefix)
};

TEST(JwtService, DecodesTheUserCodeOrFailsWithTheDecodersError)
{
    // A payload whose standard Base64 holds both '+' and '/', to check that either alphabet is read.
    const QByteArray mixed = R"({"data":{"user":{"code":">?>?~~"}}})";
    // Guards the test data: if an edit to the payload lost one of the two characters, the alphabet
    // cases would still pass but prove less.
    ASSERT_TRUE(section(mixed, QByteArray::Base64Encoding).contains(u'+'));
    ASSERT_TRUE(section(mixed, QByteArray::Base64Encoding).contains(u'/'));

    // 31 bytes, one more than a multiple of three, hence two "="; the next payload has 32 bytes
    // and needs one. token() strips them, so the decoder has to cope without.
    const QByteArray s2 = R"({"data":{"user":{"code":"ab"}}})";  // Base64 ends in "=="
    const QByteArray s3 = R"({"data":{"user":{"code":"abc"}}})"; // Base64 ends in one "="
    ASSERT_TRUE(section(s2, QByteArray::Base64UrlEncoding).endsWith(QStringLiteral("==")));
    ASSERT_TRUE(section(s3, QByteArray::Base64UrlEncoding).endsWith(QStringLiteral("=")));

    // Empty parts count: a token that ends in its second dot has three parts and decodes, while
    // one more dot after a full token makes four and is refused. The large code is 2^64 - 1, which
    // neither a signed 64-bit integer nor a double holds exactly. "eyJhY" has 5 = 4 + 1
    // characters, and a lone last character carries 6 bits, too few for a byte.
    const Case cases[] = {
        {"text code", token(R"({"data":{"user":{"code":"S-0002","name":"x"}},"exp":1})"), "S-0002", {}},
        {"numeric code", token(R"({"data":{"user":{"code":12345}}})"), "12345", {}},
        {"large unsigned code",
         token(R"({"data":{"user":{"code":18446744073709551615}}})"),
         "18446744073709551615",
         {}},
        {"negative code", token(R"({"data":{"user":{"code":-7}}})"), "-7", {}},
        {"url alphabet", token(mixed), ">?>?~~", {}},
        {"standard alphabet",
         kHeader + u'.' + section(mixed, QByteArray::Base64Encoding) + QStringLiteral(".s"),
         ">?>?~~",
         {}},
        {"padding already present",
         kHeader + u'.' + section(s3, QByteArray::Base64UrlEncoding) + u'.',
         "abc",
         {}},
        {"two = added", token(s2), "ab", {}},
        {"one = added", token(s3), "abc", {}},
        {"empty signature", kHeader + u'.' + section(s2) + u'.', "ab", {}},

        {"four parts", token(s3) + QStringLiteral(".x"), {}, "Invalid token"},
        {"trailing dot", token(s3) + u'.', {}, "Invalid token"},
        {"two parts", kHeader + u'.' + section(s3), {}, "Invalid token"},
        {"empty token", QString(), {}, "Invalid token"},
        {"no data", token(R"({"user":{"code":"1"}})"), {}, "Invalid token"},
        {"null data", token(R"({"data":null})"), {}, "Invalid token"},
        {"no user", token(R"({"data":{"code":"1"}})"), {}, "Invalid token"},
        {"null user", token(R"({"data":{"user":null}})"), {}, "Invalid token"},
        {"no code", token(R"({"data":{"user":{"id":1}}})"), {}, "Invalid token"},
        {"null code", token(R"({"data":{"user":{"code":null}}})"), {}, "Invalid token"},
        {"data not an object", token(R"({"data":"user"})"), {}, "Invalid token"},
        {"data an array", token(R"({"data":[{"user":{"code":"1"}}]})"), {}, "Invalid token"},
        {"user not an object", token(R"({"data":{"user":5}})"), {}, "Invalid token"},
        {"payload an array", token(R"([1,2])"), {}, "Invalid token"},
        {"code a boolean", token(R"({"data":{"user":{"code":true}}})"), {}, "Invalid token"},

        {"bad Base64 character", kHeader + QStringLiteral(".eyJ!ZGF0YSI6.s"), {}, "Invalid Base64 data"},
        {"Base64 length 4n+1", kHeader + QStringLiteral(".eyJhY.s"), {}, "Invalid Base64 length"},
        {"non-ASCII in Base64", kHeader + QStringLiteral(".eyJé.s"), {}, "Invalid character in Base64 data"},
        {"bad UTF-8", token(QByteArray("{\"data\":\"\xff\xfe\"}")), {}, "Invalid UTF-8 data"},
        {"bad JSON", token(R"({"data":{"user")"), {}, "Invalid JSON at byte"},
        {"empty payload", kHeader + QStringLiteral("..s"), {}, "Invalid JSON at byte"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No try block here: an exception from a token that should decode leaves the loop and
        // fails the test.
        if (c.code) {
            EXPECT_EQ(JwtService::decode(c.token).toStdString(), c.code->toStdString());
            continue;
        }
        try {
            const QString code = JwtService::decode(c.token);
            // Without this line a bad token that decodes would pass unnoticed.
            ADD_FAILURE() << "decoded to " << code.toStdString();
        } catch (const FormatException& e) {
            // A prefix is enough because the JSON rows give the message just up to "at byte".
            EXPECT_TRUE(e.message().startsWith(c.error)) << e.message().toStdString();
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("FormatException: "))) << e.what();
        }
    }
}

} // namespace
