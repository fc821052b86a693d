// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/secure_store_contract.h"

#include "support/task_helpers.h"

#include <QUuid>

namespace lorevane::test {

namespace {
// Keys unique per run, so a real keyring left from an earlier run cannot answer for this one.
QString uniqueKey(const char* base)
{
    // The random part follows the base, so a test that needs two keys gets different ones even
    // from the same base.
    return QString::fromLatin1(base) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

TEST_P(SecureStoreContract, MissingKeyReadsAsNoValue)
{
    // Nothing writes this key, so the read must answer nullopt without throwing.
    const QString key = uniqueKey("missing_");
    EXPECT_EQ(await(store->read(key)), std::nullopt);
    EXPECT_FALSE(await(store->containsKey(key)));
}

TEST_P(SecureStoreContract, WriteReplacesAndReadsBack)
{
    const QString key = uniqueKey("encrypt_key_");
    await(store->write(key, QStringLiteral("first")));
    // The second write goes to the same key and must replace the first value. Its characters
    // outside ASCII show whether the store keeps the text's encoding intact.
    await(store->write(key, QStringLiteral("second ✓ ünïcode")));
    EXPECT_EQ(await(store->read(key)), QStringLiteral("second ✓ ünïcode"));
    EXPECT_TRUE(await(store->containsKey(key)));
    // Takes the entry out again so that a store which outlives the test keeps nothing from it. The
    // EXPECT checks above don't stop the test, so this runs even when one fails.
    await(store->remove(key));
}

TEST_P(SecureStoreContract, EmptyValueIsStoredAndDistinctFromAbsent)
{
    const QString key = uniqueKey("auth_token_");
    await(store->write(key, QString()));
    // An absent key would read as nullopt, which never equals a QString, not even an empty one.
    EXPECT_EQ(await(store->read(key)), QString());
    EXPECT_TRUE(await(store->containsKey(key)));
    await(store->remove(key));
}

TEST_P(SecureStoreContract, RemoveDeletesAndMissingRemoveIsNoError)
{
    const QString key = uniqueKey("encrypt_iv_");
    await(store->write(key, QStringLiteral("v")));
    await(store->remove(key));
    EXPECT_FALSE(await(store->containsKey(key)));
    // The key is already gone here, so this second remove is the one that must pass quietly.
    EXPECT_NO_THROW(await(store->remove(key)));
}

TEST_P(SecureStoreContract, KeysAreIndependent)
{
    const QString a = uniqueKey("a_"), b = uniqueKey("b_");
    await(store->write(a, QStringLiteral("1")));
    await(store->write(b, QStringLiteral("2")));
    await(store->remove(a));
    // Removing a must leave b's value alone.
    EXPECT_EQ(await(store->read(b)), QStringLiteral("2"));
    await(store->remove(b));
}

} // namespace lorevane::test
