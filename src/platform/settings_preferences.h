#pragma once

#include "platform/preferences.h"

#include <QHash>

#include <memory>

class QSettings;

namespace lorevane {

// Preferences on QSettings (the platform's native per-user store). All values are read on first use and
// written through at once; keys carry the fixed prefix "lorevane." in the platform's storage. A write completes
// once the new file is on disk: QSettings renames a complete file into place, and the file and its directory
// are synced after it.
class SettingsPreferences : public Preferences {
public:
    // With no file, the application's native settings location is used.
    explicit SettingsPreferences(QString filePath = {});
    ~SettingsPreferences() override;

    QString serviceKey() const override { return QStringLiteral("SettingsPreferences"); }
    std::optional<QString> getString(const QString& key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    static constexpr const char* kKeyPrefix = "lorevane.";

private:
    QSettings& settings();
    void loadOnce();
    // Writes the file (QSettings renames a complete new file into place); throws when it cannot.
    void flush();
    // Syncs the file and its directory, so that the replacement survives a power loss.
    QCoro::Task<> makeDurable();

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QString> m_cache;
    bool m_loaded = false;
};

} // namespace lorevane
