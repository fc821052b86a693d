#pragma once

#include "core/ports/platform_service.h"

class QWebEngineProfile;

namespace lorevane {

// The embedded web engine: the one persistent profile (cookies, cache and site storage survive restarts).
class WebViewPlatform : public PlatformService {
public:
    virtual QWebEngineProfile* profile() = 0;
};

} // namespace lorevane
