// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's notifications over the real session bus (the test's private one), answered by a small
// notification service of the test's own.
#include "core/errors.h"
#include "platform/desktop_notifier.h"

#include "support/fake_notification_service.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Drives the notifier made by makeDesktopNotifier through success, an absent service and a
// refusal. Each call is awaited, so its outcome is known before the checks run. The fake service
// exists only inside a test's scope, and its place in the test decides which case is exercised:
// created before the call, it records the notification; created later, it leaves the first call
// with nobody to answer.
TEST(DesktopNotifier, ShowsTheTitleAndBodyThroughTheNotificationService)
{
    test::FakeNotificationService service;
    ASSERT_TRUE(service.registered()) << "another notification service owns the name on this bus";
    const auto notifier = makeDesktopNotifier();
    test::await(notifier->notify(QStringLiteral("Masa pinjam hampir berakhir"),
                                 QStringLiteral("Laskar Pelangi harus dikembalikan 11 Maret 2026.")));
    // The fatal assertion ends the test here on a wrong count, so first() below is never called on
    // an empty list.
    ASSERT_EQ(service.shown.size(), 1);
    const test::ShownNotification& shown = service.shown.first();
    EXPECT_EQ(shown.appName, QStringLiteral("Lorevane"));
    EXPECT_EQ(shown.appIcon, QStringLiteral("com.lorevane.edu"));
    EXPECT_EQ(shown.summary, QStringLiteral("Masa pinjam hampir berakhir"));
    EXPECT_EQ(shown.body, QStringLiteral("Laskar Pelangi harus dikembalikan 11 Maret 2026."));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("com.lorevane.edu"));
}

TEST(DesktopNotifier, FailsWhenNoServiceAnswersOrItRefuses)
{
    // This half must run before the fake service is constructed, since it needs the notification
    // name to have no owner.
    const auto notifier = makeDesktopNotifier();
    try {
        test::await(notifier->notify(QStringLiteral("t"), QStringLiteral("b")));
        ADD_FAILURE() << "no service, yet the notification went";
    } catch (const PlatformException& e) {
        // The exception's code carries the D-Bus error name itself, which tells an absent service
        // from other failures.
        EXPECT_EQ(e.code(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
    }

    test::FakeNotificationService service;
    ASSERT_TRUE(service.registered());
    service.refuse = true;
    EXPECT_THROW(test::await(notifier->notify(QStringLiteral("t"), QStringLiteral("b"))), PlatformException);
}

} // namespace
