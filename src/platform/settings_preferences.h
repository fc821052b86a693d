// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"
#include "core/ports/preferences.h"
#include "platform/pinned_strings.h"

#include <QHash>

#include <memory>

class QThreadPool;

namespace lorevane {

// Preferences on QSettings (the platform's native per-user store). All values are read on first use and
// written through at once; keys carry the fixed prefix "lorevane." in the platform's storage. Writes run on a
// thread of their own, in order, and complete once the new file is on disk: QSettings renames a complete file
// into place, and the file and its directory are synced after it. The cache changes when its write succeeded.
class SettingsPreferences : public Preferences {
public:
    // With no file, the application's native settings location is used, under the organisation name or, when
    // the program sets none, under the application name.
    explicit SettingsPreferences(QString filePath = {});
    ~SettingsPreferences() override;

    std::optional<QString> getString(const QString& key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    static constexpr const char* kKeyPrefix = pinned::platform::kPreferencesKeyPrefix;

private:
    void loadOnce();
    // Sets (or with no value removes) one key in the file, off the UI thread; completes once the new file and
    // its directory are synced. Throws PlatformException.
    QCoro::Task<> write(QString key, std::optional<QString> value);

    QString m_filePath;
    std::unique_ptr<QThreadPool> m_writer;
    QHash<QString, QString> m_cache;
    bool m_loaded = false;
    // A write may end after the store is gone (a page saving its place as the application closes).
    LifetimeGuard m_alive; // last: ends first
};

} // namespace lorevane
