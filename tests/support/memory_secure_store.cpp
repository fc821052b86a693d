// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "memory_secure_store.h"

#include "core/errors.h"

namespace lorevane::test {

// Keeps key and value strings in an in-memory map. Each operation passes through check() first,
// which counts the call and then throws if unavailable is set, so a failed call is still counted
// but leaves the map as it was.
void MemorySecureStore::check()
{
    ++operations;
    if (unavailable)
        throw PlatformException(QStringLiteral("OtherError"),
                                QStringLiteral("the secure store is unavailable"));
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    check();
    const auto it = values.constFind(key);
    // A key stored with an empty string gives that empty string; nullopt is kept for an absent
    // key.
    co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    check();
    // Tested before the insert, so a refused write leaves the key's old value in place.
    if (failWrites)
        throw PlatformException(QStringLiteral("OtherError"),
                                QStringLiteral("the secure store refused the write"));
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    check();
    values.remove(key);
    co_return;
}

QCoro::Task<bool> MemorySecureStore::containsKey(QString key)
{
    check();
    co_return values.contains(key);
}

} // namespace lorevane::test
