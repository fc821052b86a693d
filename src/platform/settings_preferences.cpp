#include "platform/settings_preferences.h"

#include "core/errors.h"

#include <QCoreApplication>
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
        if (m_filePath.isEmpty()) {
            // QSettings made without an organisation name writes all the same but reports AccessError from the
            // start, so every write would look failed; the host sets none, so the application names itself.
            QString organisation = QCoreApplication::organizationName();
            if (organisation.isEmpty())
                organisation = QCoreApplication::applicationName();
            m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation,
                                                     QCoreApplication::applicationName());
        } else {
            m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        }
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
    co_return;
}

QCoro::Task<> SettingsPreferences::remove(QString key)
{
    loadOnce();
    settings().remove(QString::fromLatin1(kKeyPrefix) + key);
    flush();
    m_cache.remove(key);
    co_return;
}

} // namespace lorevane
