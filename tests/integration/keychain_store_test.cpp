// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The secure-store contract against the real credential store (gnome-keyring on the test's session bus), and the
// entries it leaves there.
#include "support/secure_store_contract.h"

#include "platform/keychain_secure_store.h"
#include "support/task_helpers.h"

#include <QProcess>

namespace lorevane::test {

INSTANTIATE_TEST_SUITE_P(Keychain, SecureStoreContract, ::testing::Values(SecureStoreFactory([] {
                             return std::make_unique<KeychainSecureStore>(QStringLiteral("lorevane-tests"));
                         })));

// IT staff clear a removed client's entries from a reader's keyring with one secret-tool command
// (docs/DEPLOYING.md); it must match what the client really stores, and only that.
TEST(KeychainItems, TheClearingCommandRemovesEveryEntryOfTheClientAndNothingElse)
{
    KeychainSecureStore client;
    KeychainSecureStore other(QStringLiteral("lorevane-tests"));
    const QStringList keys = {QStringLiteral("auth_token"), QStringLiteral("encrypt_key_BK-001"),
                              QStringLiteral("encrypt_iv_BK-001")};
    for (const QString& key : keys)
        await(client.write(key, QStringLiteral("secret of ") + key));
    await(other.write(QStringLiteral("token"), QStringLiteral("kept")));

    QProcess clear;
    clear.start(QStringLiteral("secret-tool"),
                {QStringLiteral("clear"), QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"),
                 QStringLiteral("server"), QStringLiteral("lorevane")});
    ASSERT_TRUE(clear.waitForFinished(30000)) << "secret-tool did not end";
    EXPECT_EQ(clear.exitCode(), 0) << clear.readAllStandardError().toStdString();

    for (const QString& key : keys)
        EXPECT_FALSE(await(client.read(key)).has_value()) << key.toStdString();
    EXPECT_EQ(await(other.read(QStringLiteral("token"))), QStringLiteral("kept"));
    await(other.remove(QStringLiteral("token")));
}

} // namespace lorevane::test
