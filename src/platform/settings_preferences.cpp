#include "platform/settings_preferences.h"

#include "core/errors.h"
#include "core/run_in_background.h"
#include "core/store/atomic_file.h"

#include <QFileInfo>
#include <QSettings>

namespace lorevane {

SettingsPreferences::SettingsPreferences(QString filePath)
    : m_filePath(std::move(filePath))
{
}

SettingsPreferences::~SettingsPreferences() = default;

QSettings& SettingsPreferences::settings()
{
    if (!m_settings) {
        m_settings = m_filePath.isEmpty() ? std::make_unique<QSettings>()
                                          : std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    }
    return *m_settings;
}

void SettingsPreferences::loadOnce()
{
    if (m_loaded)
        return;
    const QString prefix = QString::fromLatin1(kKeyPrefix);
    for (const QString& k : settings().allKeys()) {
        if (k.startsWith(prefix))
            m_cache.insert(k.mid(prefix.size()), settings().value(k).toString());
    }
    m_loaded = true;
}

void SettingsPreferences::flush()
{
    settings().sync();
    if (settings().status() != QSettings::NoError)
        throw PlatformException(QStringLiteral("preferences"),
                                QStringLiteral("could not write preferences to %1").arg(settings().fileName()));
}

QCoro::Task<> SettingsPreferences::makeDurable()
{
    // QSettings replaces its file by rename but leaves the directory unsynced: after a power loss the old file
    // could come back under a store that already moved on. The syncs wait on the disk, so off the UI thread.
    // (The registry on Windows has no file and syncs itself.)
    const QString path = settings().fileName();
    if (QFileInfo(path).isFile()) {
        try {
            // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
            QCoro::Task<> syncing = runInBackground([path] { store::syncFileAndDirectory(path); });
            co_await std::move(syncing);
        } catch (const FileSystemException& e) {
            throw PlatformException(QStringLiteral("preferences"),
                                    QStringLiteral("could not sync preferences: %1").arg(e.description()));
        }
    }
}

std::optional<QString> SettingsPreferences::getString(const QString& key)
{
    loadOnce();
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<> SettingsPreferences::setString(QString key, QString value)
{
    loadOnce();
    settings().setValue(QString::fromLatin1(kKeyPrefix) + key, value);
    flush();
    m_cache.insert(key, value);
    co_await makeDurable();
}

QCoro::Task<> SettingsPreferences::remove(QString key)
{
    loadOnce();
    settings().remove(QString::fromLatin1(kKeyPrefix) + key);
    flush();
    m_cache.remove(key);
    co_await makeDurable();
}

} // namespace lorevane
