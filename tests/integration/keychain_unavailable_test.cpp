// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// With no Secret Service reachable the store fails closed: every operation errors, nothing lands on disk.
#include "core/errors.h"
#include "platform/keychain_secure_store.h"

#include "support/task_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Walks the whole tree below root and stops at the first match. The match is on raw bytes, and a
// file that cannot be opened is skipped, so false means that no readable file holds the needle.
bool anyFileContains(const QString& root, const QByteArray& needle)
{
    // Without the Hidden flag, files whose names start with a dot would be left out.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return true;
    }
    return false;
}

TEST(KeychainUnavailable, FailsClosedAndWritesNothing)
{
    // Precondition: the runner points the session bus at an address that does not exist. Otherwise
    // the calls below could reach a real keyring.
    ASSERT_TRUE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("nonexistent")));
    KeychainSecureStore store(QStringLiteral("lorevane-tests"));
    const QString secret = QStringLiteral("SECRET-VALUE-4c1d7e");

    EXPECT_THROW(test::await(store.write(QStringLiteral("auth_token"), secret)), PlatformException);
    // A read must throw too; an empty result would look like "no such entry".
    EXPECT_THROW(test::await(store.read(QStringLiteral("auth_token"))), PlatformException);
    EXPECT_THROW(test::await(store.containsKey(QStringLiteral("auth_token"))), PlatformException);
    EXPECT_THROW(test::await(store.remove(QStringLiteral("auth_token"))), PlatformException);

    // Checked last, after the four failed calls.
    EXPECT_FALSE(anyFileContains(QDir::homePath(), secret.toUtf8()))
        << "the secret reached a file under HOME";
}

} // namespace
