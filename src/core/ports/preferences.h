// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lorevane {

// The application's plain per-user preferences: text values under text keys. Loaded into memory on first use,
// written through to the platform; each key sits behind a fixed prefix in the platform's own storage.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> getString(const QString& key) = 0;
    // Fails with a PlatformException when the platform storage cannot be written.
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace lorevane
