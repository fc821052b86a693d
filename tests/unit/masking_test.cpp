#include "core/masking.h"

#include <gtest/gtest.h>

using namespace lorevane::masking;

namespace {

const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJkYXRhIjp7InVzZXIiOnsiY29kZSI6IjEyMyJ9fX0.c2ln");

TEST(Masking, HidesTokensInAddresses)
{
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
    EXPECT_EQ(maskHeader("Authorization", "Bearer " + jwt), QStringLiteral("Bearer ***"));
    EXPECT_EQ(maskHeader("authorization", "opaque"), QStringLiteral("***"));
    EXPECT_EQ(maskHeader("uuid", "abc"), QStringLiteral("abc"));

    const QString body = QStringLiteral(R"({"code":200,"data":{"token":"rt-\"42\"-secret"}})");
    const QString masked = maskText(body);
    EXPECT_FALSE(masked.contains(QStringLiteral("secret")));
    EXPECT_TRUE(masked.contains(QStringLiteral(R"("token":"***")")));

    const QString line = maskText("request failed: Authorization: Bearer " + jwt + " and " + jwt);
    EXPECT_FALSE(line.contains(jwt)) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("eyJkYXRh")));
}

} // namespace
