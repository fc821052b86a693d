// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/config.h"
#include "core/start_url.h"

#include <gtest/gtest.h>

using lorevane::Config;
using lorevane::composeStartUrl;

namespace {

// Checks how composeStartUrl turns an optional requested address into the one to open, and which
// addresses Config derives from its origin. A missing or unparseable request gives the default
// page; others are rebuilt, with platform and os appended where they are absent. These constants
// must stay above the table: its rows are built from them, and globals in one file are initialised
// in the order they are written.
const Config config(QStringLiteral("https://lib.example"),
                    QStringLiteral("https://alt.example/web/public/reader/"), QStringLiteral("lib.example"));
const QString base = QStringLiteral("https://lib.example/webapp/public");
const QString key = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

struct Case {
    const char* name;
    std::optional<QString> requested;
    QString expected;
};

class StartUrlTest : public ::testing::TestWithParam<Case> {};

TEST_P(StartUrlTest, Composes)
{
    const Case& c = GetParam();
    // Compared as std::string so that a failing row prints both addresses as readable text.
    EXPECT_EQ(composeStartUrl(config, c.requested).toStdString(), c.expected.toStdString()) << c.name;
}

// Names are merged before anything is appended: in ?a=1&b=2&a=3 the name a keeps its first place
// but takes the value 3, giving a=3&b=2. Values are decoded and encoded again, so a+b%20c becomes
// a+b+c, and e= loses its equals sign because its value is empty.
const Case cases[] = {
    {"none", std::nullopt, base + "/?os=macos&platform=desktop"},
    {"login", base + "/login?key=" + key, base + "/login?key=" + key + "&platform=desktop&os=macos"},
    {"reader", base + "/reader/ABC123/0?key=" + key,
     base + "/reader/ABC123/0?key=" + key + "&platform=desktop&os=macos"},
    {"auto sign-in keeps targetUrl text",
     base + "/autoSignin?key=k&auth_token=a.b.c&targetUrl=https%3A%2F%2Falt.example%2Fweb%2Fpublic%2Freader%"
            "2FC1%2F0",
     base + "/autoSignin?key=k&auth_token=a.b.c&targetUrl=https%3A%2F%2Falt.example%2Fweb%2Fpublic%2Freader%"
            "2FC1%2F0"
            "&platform=desktop&os=macos"},
    {"both present keep values and order", base + "/?os=windows&x=1&platform=web",
     base + "/?os=windows&x=1&platform=web"},
    {"only os: platform appended, os keeps its place", base + "/?os=linux",
     base + "/?os=linux&platform=desktop"},
    {"fragment and foreign port dropped", "https://other.example:8443/p?a=1#frag",
     "https://other.example/p?a=1&platform=desktop&os=macos"},
    {"user info dropped", "https://user:pw@lib.example/x", "https://lib.example/x?platform=desktop&os=macos"},
    {"duplicate name keeps first place and last value", base + "/?a=1&b=2&a=3",
     base + "/?a=3&b=2&platform=desktop&os=macos"},
    {"re-encoding: space, plus, empty value", base + "/?q=a+b%20c&e=&f",
     base + "/?q=a+b+c&e&f&platform=desktop&os=macos"},
    {"unparseable falls back to default", "not a url", base + "/?os=macos&platform=desktop"},
};

INSTANTIATE_TEST_SUITE_P(Table, StartUrlTest, ::testing::ValuesIn(cases));

// The port stays because the requested address shares the configured origin, port 18765 included;
// in the table other.example:8443 loses its port.
TEST(StartUrl, KeepsTheLibraryOriginsOwnPort)
{
    const Config sim(QStringLiteral("http://127.0.0.1:18765"),
                     QStringLiteral("http://localhost:18765/web/public/reader/"),
                     QStringLiteral("localhost"));
    EXPECT_EQ(composeStartUrl(sim, QStringLiteral("http://127.0.0.1:18765/webapp/public/login?key=k")),
              QStringLiteral("http://127.0.0.1:18765/webapp/public/login?key=k&platform=desktop&os=macos"));
    EXPECT_EQ(composeStartUrl(sim, std::nullopt),
              QStringLiteral("http://127.0.0.1:18765/webapp/public/?os=macos&platform=desktop"));
}

TEST(Config, DerivesAddressesFromTheOrigin)
{
    EXPECT_EQ(config.libraryWebHost(), QStringLiteral("lib.example"));
    EXPECT_EQ(config.webAppBaseUrl(), base);
    EXPECT_EQ(config.readerBaseUrl(), base + "/reader/");
    EXPECT_EQ(config.apiBaseUrl(), QStringLiteral("https://lib.example/api25/public/"));
    // The hosts of both configured addresses count, whatever their case. The whole name must
    // match, so a longer name that merely begins with lib.example is refused, and so is a null
    // string.
    EXPECT_TRUE(config.isLibraryWebHost(QStringLiteral("LIB.example")));
    EXPECT_TRUE(config.isLibraryWebHost(QStringLiteral("alt.EXAMPLE")));
    EXPECT_FALSE(config.isLibraryWebHost(QStringLiteral("lib.example.evil")));
    EXPECT_FALSE(config.isLibraryWebHost(QString()));
}

} // namespace
