#include "platform/web_engine_platform.h"

#include "core/errors.h"

#include <QDir>
#include <QWebEngineProfile>

namespace lorevane {

WebEnginePlatform::WebEnginePlatform() = default;
WebEnginePlatform::~WebEnginePlatform() = default;

QWebEngineProfile* WebEnginePlatform::profile()
{
    if (!m_profile) {
        // A named profile is not off the record: cookies, cache and site storage persist between runs.
        m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("lorevane"));
        if (m_profile->isOffTheRecord())
            throw PlatformException(QStringLiteral("webview"),
                                    QStringLiteral("the web engine gave no persistent profile"));
        // The web application's answers carry sign-in tokens (in addresses and in pages); a disk cache would
        // keep them in plain files. Cached answers stay in memory, and a disk cache left by an earlier version
        // goes before the engine opens anything there.
        QDir(m_profile->cachePath()).removeRecursively();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return m_profile.get();
}

} // namespace lorevane
