// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browser's address rules, without a web engine.
#include "core/address_rules.h"
#include "core/config.h"
#include "core/errors.h"

#include <gtest/gtest.h>

using namespace lorevane;
using namespace lorevane::addressrules;

namespace {

const Config config(QStringLiteral("https://lib.example"),
                    QStringLiteral("https://Alt.Example/web/public/reader/"),
                    QStringLiteral("probe.example"));

QUrl url(const char* text) { return parseAddress(QString::fromUtf8(text)); }

TEST(AddressRules, AddressTextIsTheNormalisedForm)
{
    EXPECT_EQ(addressText(QUrl(QStringLiteral("HTTPS://Lib.Example/webapp/public/?a=b c#f g"))),
              QStringLiteral("https://lib.example/webapp/public/?a=b%20c#f%20g"));
    // A comma sent percent-encoded stays so: the bookshelf rewrite is recognised again on its second pass.
    EXPECT_EQ(addressText(QUrl(QStringLiteral("https://lib.example/b?downloaded_books=A%2CB"))),
              QStringLiteral("https://lib.example/b?downloaded_books=A%2CB"));
}

TEST(AddressRules, TextsThatAreNoAddressAreRejected)
{
    for (const char* text : {"http://h/p?x=%zz", "http://exa mple.com/", ""})
        EXPECT_THROW(parseAddress(QString::fromUtf8(text)), FormatException) << text;
    EXPECT_NO_THROW(parseAddress(QStringLiteral("mailto:someone@example.com")));
}

TEST(AddressRules, QueryParametersAreFormDecoded)
{
    const QUrl u = url("https://h/p?a=1&b=x+y%2Fz&flag&a=3&c=");
    EXPECT_EQ(queryParameter(u, "a"), QStringLiteral("3"));
    EXPECT_EQ(queryParameter(u, "b"), QStringLiteral("x y/z"));
    EXPECT_EQ(queryParameter(u, "flag"), QString());
    EXPECT_EQ(queryParameter(u, "c"), QString());
    EXPECT_EQ(queryParameter(u, "missing"), std::nullopt);
    const auto all = queryParameters(u);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], formquery::Entry("a", "3")) << "a repeated name keeps its first place";
}

// Long queries are indexed rather than scanned; repeats before and after that switch behave the same.
TEST(AddressRules, RepeatedNamesInALongQuery)
{
    QStringList parts;
    for (int i = 0; i < 40; ++i)
        parts << QStringLiteral("n%1=%1").arg(i);
    parts << "n3=early-repeat"
          << "n39=late-repeat"
          << "n3=last"
          << "new=1";
    const QList<formquery::Entry> all = formquery::decode(parts.join(u'&'));
    ASSERT_EQ(all.size(), 41);
    EXPECT_EQ(all[3], formquery::Entry("n3", "last"));
    EXPECT_EQ(all[39], formquery::Entry("n39", "late-repeat"));
    EXPECT_EQ(all[40], formquery::Entry("new", "1"));
    for (int i : {0, 10, 16, 17, 38})
        EXPECT_EQ(all[i], formquery::Entry(QStringLiteral("n%1").arg(i), QString::number(i)));
}

TEST(AddressRules, BookshelfCheck)
{
    struct Case {
        const char* address;
        bool endsWithBookshelf;
        std::optional<QString> downloadedBooks;
        bool needs;
    } cases[] = {
        {"https://lib.example/webapp/public/bookshelf", true, std::nullopt, true},
        {"https://lib.example/webapp/public/bookshelf?x=1#top", true, std::nullopt, true},
        {"https://lib.example/webapp/public/bookshelf?downloaded_books=A%2CB", true, QStringLiteral("A,B"),
         false},
        {"https://lib.example/webapp/public/bookshelf?downloaded_books=", true, QString(), false},
        {"https://lib.example/webapp/public/bookshelf?downloaded_books", true, QString(), false},
        {"https://lib.example/webapp/public/bookshelf/", false, std::nullopt, false},
        {"https://lib.example/webapp/public/bookshelf/1", false, std::nullopt, false},
        {"https://lib.example/webapp/public/bookshelves", false, std::nullopt, false},
        {"https://lib.example/webapp/public/mybookshelf", false, std::nullopt, false},
        {"https://lib.example/webapp/public/?next=/bookshelf", false, std::nullopt, false},
        {"https://other.example/bookshelf", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const BookshelfCheck check = checkBookshelf(url(c.address));
        EXPECT_EQ(check.pathEndsWithBookshelf, c.endsWithBookshelf) << c.address;
        EXPECT_EQ(check.downloadedBooks, c.downloadedBooks) << c.address;
        EXPECT_EQ(check.needsDownloadedBooks(), c.needs) << c.address;
    }
}

TEST(AddressRules, BookshelfRewriteKeepsEverythingButTheQueryAndFormEncodesIt)
{
    struct Case {
        const char* address;
        QStringList codes;
        const char* expected;
    } cases[] = {
        {"https://lib.example/webapp/public/bookshelf?x=1&y=",
         {"A", "B"},
         "https://lib.example/webapp/public/bookshelf?x=1&y&downloaded_books=A%2CB"},
        {"https://lib.example/webapp/public/bookshelf",
         {"A"},
         "https://lib.example/webapp/public/bookshelf?downloaded_books=A"},
        {"http://lib.example:8080/webapp/public/bookshelf?q=a+b&q=c#top",
         {"X1", "Y-2", "Z_3"},
         "http://lib.example:8080/webapp/public/bookshelf?q=c&downloaded_books=X1%2CY-2%2CZ_3#top"},
        {"https://lib.example/webapp/public/bookshelf?t=%C3%BC%2F&s=a%20b",
         {"C 1", "é"},
         "https://lib.example/webapp/public/bookshelf?t=%C3%BC%2F&s=a+b&downloaded_books=C+1%2C%C3%A9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDownloadedBooks(url(c.address), c.codes).toStdString(), std::string(c.expected))
            << c.address;

    // The rewritten address is recognised as already carrying the list.
    const QString rewritten =
        withDownloadedBooks(url("https://lib.example/webapp/public/bookshelf?x=1&y="), {"A", "B"});
    EXPECT_FALSE(checkBookshelf(parseAddress(addressText(QUrl(rewritten)))).needsDownloadedBooks());
    EXPECT_EQ(checkBookshelf(parseAddress(rewritten)).downloadedBooks, QStringLiteral("A,B"));
}

TEST(AddressRules, SignInTokenOnlyOnTheLibraryWebOrigins)
{
    struct Case {
        const char* address;
        std::optional<QString> token;
    } cases[] = {
        {"https://lib.example/webapp/public/?token=abc.def", QStringLiteral("abc.def")},
        {"https://LIB.example/webapp/public/?token=abc", QStringLiteral("abc")},
        {"https://alt.example/web/public/reader/1?token=t2", QStringLiteral("t2")},
        {"https://lib.example/webapp/public/?token=a%2Bb+c", QStringLiteral("a+b c")},
        {"https://lib.example/webapp/public/?token=", std::nullopt}, // an empty token is none
        {"https://lib.example/webapp/public/?token=1&token=2", QStringLiteral("2")},
        {"https://lib.example/webapp/public/?auth_token=abc", std::nullopt},
        {"https://lib.example/webapp/public/", std::nullopt},
        {"https://other.example/webapp/public/?token=abc", std::nullopt},
        {"https://lib.example.evil/?token=abc", std::nullopt},
        // The library's origin: its scheme and port too, not only its host name.
        {"http://lib.example/?token=p", std::nullopt},
        {"https://lib.example:8443/?token=p", std::nullopt},
        {"https://lib.example:443/?token=p", QStringLiteral("p")},
        {"wss://lib.example/?token=p", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signInToken(config, url(c.address)), c.token) << c.address;
}

TEST(AddressRules, BorrowIsExactlyOne)
{
    struct Case {
        const char* address;
        bool borrow;
    } cases[] = {
        {"https://lib.example/webapp/public/book/9?is_borrow=1", true},
        {"https://other.example/x?a=b&is_borrow=1#f", true},
        {"https://lib.example/x?is_borrow=0&is_borrow=1", true},
        {"https://lib.example/x?is_borrow=true", false},
        {"https://lib.example/x?is_borrow=01", false},
        {"https://lib.example/x?is_borrow=+1", false},
        {"https://lib.example/x?is_borrow=", false},
        {"https://lib.example/x?is_borrow", false},
        {"https://lib.example/x#is_borrow=1", false},
        {"https://lib.example/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBorrowAddress(url(c.address)), c.borrow) << c.address;
}

TEST(AddressRules, ReaderAnywhereInTheText)
{
    EXPECT_TRUE(isReaderAddress("https://lib.example/webapp/public/reader/C1/0"));
    EXPECT_TRUE(isReaderAddress("https://lib.example/webapp/public/?next=/reader"));
    EXPECT_TRUE(isReaderAddress("https://lib.example/webapp/public/#/reader"));
    EXPECT_TRUE(isReaderAddress("https://alt.example/web/public/readers"));
    EXPECT_FALSE(isReaderAddress("https://lib.example/webapp/public/Reader/C1"));
    EXPECT_FALSE(isReaderAddress("https://lib.example/webapp/public/bookreader"));
}

TEST(AddressRules, SignOutNeedsALibraryOriginAndLogoutInThePath)
{
    struct Case {
        const char* address;
        bool signOut;
    } cases[] = {
        {"https://lib.example/webapp/public/logout", true},
        {"https://lib.example/webapp/public/logoutNow?x=1", true},
        {"https://lib.example/logout/confirm", true},
        {"https://ALT.example/web/public/logout", true},
        {"https://lib.example/webapp/public/?next=/logout", false},
        {"https://lib.example/webapp/public/#/logout", false},
        {"https://lib.example/webapp/public/log-out", false},
        {"https://other.example/webapp/public/logout", false},
        {"http://lib.example/webapp/public/logout", false},
        {"https://lib.example:444/webapp/public/logout", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSignOutAddress(config, url(c.address)), c.signOut) << c.address;
}

TEST(AddressRules, HomePathIsExact)
{
    EXPECT_TRUE(isWebAppHomePath(url("https://lib.example/webapp/public/")));
    EXPECT_TRUE(isWebAppHomePath(url("https://lib.example/webapp/public/?os=macos&platform=desktop#x")));
    EXPECT_TRUE(isWebAppHomePath(url("https://other.example/webapp/public/")));
    EXPECT_FALSE(isWebAppHomePath(url("https://lib.example/webapp/public")));
    EXPECT_FALSE(isWebAppHomePath(url("https://lib.example/webapp/public/home")));
    EXPECT_FALSE(isWebAppHomePath(url("https://lib.example/webapp/public//")));
}

} // namespace

namespace {

// How a navigation came about and on which page decides whether a sign-in or sign-out address in it may act.
TEST(AddressRules, OnlyTheLibrarysOwnNavigationsMayActOnSignInAndSignOut)
{
    using K = addressrules::NavigationKind;
    using R = addressrules::Refusal;
    const QUrl libraryPage(QStringLiteral("https://lib.example/webapp/public/catalog"));
    const QUrl secondHost(QStringLiteral("https://alt.example/web/public/reader/A/0"));
    const QUrl foreign(QStringLiteral("https://other.example/"));
    struct Case {
        const char* what;
        addressrules::NavigationStep step;
        R refusal;
    } cases[] = {
        {"a link on a library page", {K::Link, true, libraryPage, false}, R::None},
        {"a form of a library page and its redirects", {K::Form, true, libraryPage, false}, R::None},
        {"a script of the second library host", {K::Other, true, secondHost, false}, R::None},
        {"Back or Forward", {K::HistoryStep, true, libraryPage, false}, R::HistoryStep},
        {"a reload", {K::Reload, true, libraryPage, false}, R::Reload},
        {"the client's own load, and its redirects", {K::Typed, true, libraryPage, false}, R::Typed},
        {"a frame of a library page", {K::Link, false, libraryPage, false}, R::SubFrame},
        {"a foreign page", {K::Link, true, foreign, false}, R::ForeignPage},
        {"the first page of a new view", {K::Other, true, QUrl(), false}, R::ForeignPage},
        {"another port of the library's host",
         {K::Link, true, QUrl("https://lib.example:8443/x"), false},
         R::ForeignPage},
        {"a library link that went through another site", {K::Link, true, libraryPage, true}, R::LeftLibrary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressrules::signInOrOutRefusal(config, c.step), c.refusal) << c.what;

    // Once the request leaves, the engine names the document that asked, where it knows it.
    EXPECT_FALSE(addressrules::isForeignInitiator(config, QUrl(QStringLiteral("https://lib.example"))));
    EXPECT_FALSE(addressrules::isForeignInitiator(config, QUrl())) << "a service worker's answer names none";
    EXPECT_TRUE(addressrules::isForeignInitiator(config, QUrl(QStringLiteral("https://other.example"))));
}

} // namespace
