// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/connectivity_probe.h"
#include "core/errors.h"
#include "platform/qt_host_resolver.h"

#include "support/fake_host_resolver.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Checks how a host lookup becomes a yes or no about the connection. A fake resolver plays each
// lookup result and test::await runs the probe's coroutine to its end; the last test puts the Qt
// resolver in its place.
TEST(ConnectivityProbe, AnswersFromTheResolution)
{
    test::FakeHostResolver resolver;
    struct {
        const char* name;
        std::function<QList<QHostAddress>(const QString&)> answer;
        bool online;
    } cases[] = {
        {"an address", [](const QString&) { return QList<QHostAddress>{QHostAddress("10.0.0.1")}; }, true},
        {"IPv6 first", [](const QString&) { return QList<QHostAddress>{QHostAddress("::1")}; }, true},
        {"no address", [](const QString&) { return QList<QHostAddress>{}; }, false},
        {"first address empty",
         [](const QString&) {
             return QList<QHostAddress>{QHostAddress(), QHostAddress("1.2.3.4")};
         },
         false},
        {"socket failure", &test::FakeHostResolver::offline, false},
    };
    for (auto& c : cases) {
        resolver.answer = c.answer;
        EXPECT_EQ(test::await(checkInternetConnection(resolver, QStringLiteral("probe.example"))), c.online)
            << c.name;
    }
}

TEST(ConnectivityProbe, PassesOtherErrorsOn)
{
    test::FakeHostResolver resolver;
    // An error other than the lookup's socket failure must reach the caller and not be read as
    // being offline.
    resolver.answer = [](const QString&) -> QList<QHostAddress> { throw Exception(QStringLiteral("boom")); };
    EXPECT_THROW(test::await(checkInternetConnection(resolver, QStringLiteral("x"))), Exception);
}

TEST(ConnectivityProbe, RealResolverOnLoopbackNames)
{
    QtHostResolver resolver;
    EXPECT_TRUE(test::await(checkInternetConnection(resolver, QStringLiteral("localhost"))));
    // The .invalid domain is reserved and never resolves, so the negative answer does not depend
    // on which network the test runs in.
    EXPECT_FALSE(test::await(checkInternetConnection(resolver, QStringLiteral("no-such-host.invalid"))));
}

} // namespace
