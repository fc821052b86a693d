// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/web_engine_platform.h"

#include "core/errors.h"
#include "core/logging.h"
#include "platform/pinned_strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace lorevane {

namespace {

// The engine closes a deleted profile's databases on its own threads, a little later: a folder removed before
// that fills again, or cannot be removed at all.
constexpr auto kReleaseStep = std::chrono::milliseconds(100);
constexpr int kReleaseTries = 100;
constexpr char kWebAccessibilityVariable[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           pinned::platform::kWebEngineFolder;
}

QString recordPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           pinned::platform::kWebProfileRecord;
}

bool isProfileName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^%1(-[0-9a-f]{8})?$")
            .arg(QRegularExpression::escape(pinned::platform::kWebProfileName)));
    return pattern.match(name).hasMatch();
}

// Every profile folder below the two roots but the one named keep; true when all of them went.
bool removeFoldersExcept(const QString& keep)
{
    bool gone = true;
    for (const QString& root : {WebEnginePlatform::storageRoot(), cacheRoot()}) {
        const QDir dir(root);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name == keep)
                continue;
            const QString path = dir.filePath(name);
            if (!QDir(path).removeRecursively() || QFileInfo::exists(path)) {
                qCWarning(lcBrowser).noquote() << pinned::platform::log::kProfileFolderNotRemoved + path;
                gone = false;
            }
        }
    }
    return gone;
}

} // namespace

WebEnginePlatform::WebEnginePlatform() = default;
WebEnginePlatform::~WebEnginePlatform() = default;

QString WebEnginePlatform::storageRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           pinned::platform::kWebEngineFolder;
}

QString WebEnginePlatform::storagePath() { return storageRoot() + storageName(); }

const QString& WebEnginePlatform::storageName()
{
    if (m_storageName.isEmpty()) {
        QFile record(recordPath());
        const QString named =
            record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.read(64)).trimmed() : QString();
        m_storageName = isProfileName(named) ? named : QString(pinned::platform::kWebProfileName);
    }
    return m_storageName;
}

void WebEnginePlatform::useNewStorage()
{
    m_storageName = QStringLiteral("%1-%2")
                        .arg(pinned::platform::kWebProfileName)
                        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    // Should the record not be written, the next start takes this folder for a stale one and removes it.
    QDir().mkpath(QFileInfo(recordPath()).path());
    QSaveFile record(recordPath());
    if (record.open(QIODevice::WriteOnly)) {
        record.write(m_storageName.toUtf8());
        record.commit();
    }
}

bool WebEnginePlatform::prepareFirstProfile(bool forgetReader)
{
    if (forgetReader)
        useNewStorage();
    const bool gone = removeFoldersExcept(storageName());
    if (!gone) {
        m_offTheRecord = true;
        qCWarning(lcBrowser).noquote() << pinned::platform::log::kOffTheRecord;
    }
    return gone;
}

QWebEngineProfile* WebEnginePlatform::profile()
{
    if (m_clearing)
        throw PlatformException(pinned::platform::error::kWebViewCode,
                                pinned::platform::error::kProfileBeingCleared);
    if (!m_profile) {
        // On Linux the engine keeps its pages out of the accessibility tree unless this is set before its first
        // profile: a screen reader would meet an empty document. Set, the engine builds the tree only while an
        // assistive technology has Qt's accessibility on.
        if (!qEnvironmentVariableIsSet(kWebAccessibilityVariable))
            qputenv(kWebAccessibilityVariable, "1");
        if (m_offTheRecord) {
            // What could not be removed must not be read again: nothing of this run reaches the disk.
            m_profile = std::make_unique<QWebEngineProfile>();
        } else {
            // A named profile is not off the record: cookies, cache and site storage persist between runs.
            m_profile = std::make_unique<QWebEngineProfile>(storageName());
            if (m_profile->isOffTheRecord())
                throw PlatformException(pinned::platform::error::kWebViewCode,
                                        pinned::platform::error::kNoPersistentProfile);
            // The web application's answers carry sign-in tokens (in addresses and in pages); a disk cache would
            // keep them in plain files. Cached answers stay in memory, and a disk cache left by an earlier version
            // goes before the engine opens anything there.
            QDir(m_profile->cachePath()).removeRecursively();
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        }
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    }
    return m_profile.get();
}

QCoro::Task<bool> WebEnginePlatform::clearSiteData()
{
    if (m_clearing)
        co_return false;
    m_clearing = true;
    // From the event loop, never from inside a page's own call: the holders delete their pages now.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    Q_EMIT releaseProfile();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const bool onDisk = !m_offTheRecord;
    const QString storage = storagePath();
    const QString cache = cacheRoot() + storageName();
    if (m_profile) {
        // What lives in memory goes first, so that nothing is written back while the profile shuts down.
        m_profile->cookieStore()->deleteAllCookies();
        m_profile->clearHttpCache();
        m_profile->clearAllVisitedLinks();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        m_profile.reset();
    }
    // The next profile never opens the old folder, whatever the engine still writes into it.
    if (onDisk)
        useNewStorage();

    // A profile's folder can hold many files: they are removed on a worker thread.
    const auto removeFolders = [storage, cache] {
        QDir(cache).removeRecursively();
        return QDir(storage).removeRecursively() && !QFileInfo::exists(storage);
    };
    bool gone = !onDisk;
    for (int i = 0; i < kReleaseTries && !gone; ++i) {
        co_await QCoro::sleepFor(kReleaseStep);
        gone = co_await QtConcurrent::run(removeFolders);
        if (gone) {
            // Settled: a database the engine was still closing would have written again by now.
            co_await QCoro::sleepFor(kReleaseStep);
            gone = !QFileInfo::exists(storage);
        }
    }
    if (!gone) {
        qCWarning(lcBrowser).noquote() << pinned::platform::log::kProfileFolderNotRemoved + storage;
        m_offTheRecord = true;
        qCWarning(lcBrowser).noquote() << pinned::platform::log::kOffTheRecord;
    }
    m_clearing = false;
    Q_EMIT profileRenewed();
    co_return gone;
}

} // namespace lorevane
