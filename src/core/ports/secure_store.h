// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lorevane {

// The platform credential store used as a map from text keys to text values. Every operation fails with a
// PlatformException when the store itself fails; a store that is unavailable never falls back to plain files.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The value under key, or no value when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates or replaces the value under key.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removes key; removing a missing key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // True when a value is stored under key.
    virtual QCoro::Task<bool> containsKey(QString key) = 0;
};

} // namespace lorevane
