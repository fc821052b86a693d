// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/secure_store.h"

#include <QMap>

namespace lorevane::test {

// The secure store in memory, for unit tests. failNext makes the next operation fail like an unavailable store.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> containsKey(QString key) override;

    QMap<QString, QString> values;
    bool unavailable = false;
    bool failWrites = false; // reads and removes work, writes fail
    int operations = 0;

private:
    void check();
};

} // namespace lorevane::test
