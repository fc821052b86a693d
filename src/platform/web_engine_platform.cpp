#include "platform/web_engine_platform.h"

#include "core/errors.h"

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
            throw PlatformException(QStringLiteral("webview"), QStringLiteral("the web engine gave no persistent profile"));
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return m_profile.get();
}

} // namespace lorevane
