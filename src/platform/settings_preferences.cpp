// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/settings_preferences.h"

#include "core/errors.h"
#include "core/run_in_background.h"
#include "core/store/atomic_file.h"
#include "platform/pinned_strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThreadPool>

namespace lorevane {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& filePath)
{
    if (!filePath.isEmpty())
        return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // QSettings without an organisation name refuses every write (AccessError), and the host sets none: the
    // application's name stands in for it (~/.config/Lorevane/Lorevane.conf).
    const QString application = QCoreApplication::applicationName();
    const QString organization =
        QCoreApplication::organizationName().isEmpty() ? application : QCoreApplication::organizationName();
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                       application);
}

} // namespace

SettingsPreferences::SettingsPreferences(QString filePath)
    : m_filePath(std::move(filePath))
    , m_writer(std::make_unique<QThreadPool>())
{
    // One thread: writes reach the file in the order they were asked for.
    m_writer->setMaxThreadCount(1);
}

SettingsPreferences::~SettingsPreferences() = default;

void SettingsPreferences::loadOnce()
{
    if (m_loaded)
        return;
    const auto settings = openSettings(m_filePath);
    const QString prefix = QString::fromLatin1(kKeyPrefix);
    for (const QString& k : settings->allKeys()) {
        if (k.startsWith(prefix))
            m_cache.insert(k.mid(prefix.size()), settings->value(k).toString());
    }
    m_loaded = true;
}

QCoro::Task<> SettingsPreferences::write(QString key, std::optional<QString> value)
{
    // The write and its syncs wait on the disk, so they run on the writer's thread with a QSettings of their
    // own (QSettings objects on different threads may share a file).
    QCoro::Task<> job = runInBackground(m_writer.get(), [file = m_filePath, key, value] {
        const auto settings = openSettings(file);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // The application's own settings directory (~/.config/Lorevane) is for the reader alone; a directory
        // given by the caller is the caller's. The file is made private after every write below.
        if (file.isEmpty()) {
            const QString folder = QFileInfo(settings->fileName()).absolutePath();
            QDir().mkpath(folder);
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
#endif
        const QString fullKey = QString::fromLatin1(kKeyPrefix) + key;
        if (value)
            settings->setValue(fullKey, *value);
        else
            settings->remove(fullKey);
        // QSettings writes a complete new file and renames it into place.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw PlatformException(
                pinned::platform::error::kPreferencesCode,
                QString(pinned::platform::error::kPreferencesNotWritten).arg(settings->fileName()));
        // It leaves the directory unsynced, so after a power loss the old file could come back under
        // a store that already moved on. (The registry on Windows has no file and syncs itself.)
        const QString path = settings->fileName();
        if (QFileInfo(path).isFile()) {
            // QSettings makes the file anew at every write, with the umask's permissions.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            try {
                store::syncFileAndDirectory(path);
            } catch (const FileSystemException& e) {
                throw PlatformException(
                    pinned::platform::error::kPreferencesCode,
                    QString(pinned::platform::error::kPreferencesNotSynced).arg(e.description()));
            }
        }
    });
    co_await std::move(job);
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
    const Lifetime alive = m_alive.lifetime();
    co_await write(key, value);
    if (alive)
        m_cache.insert(key, value);
}

QCoro::Task<> SettingsPreferences::remove(QString key)
{
    loadOnce();
    const Lifetime alive = m_alive.lifetime();
    co_await write(key, std::nullopt);
    if (alive)
        m_cache.remove(key);
}

} // namespace lorevane
