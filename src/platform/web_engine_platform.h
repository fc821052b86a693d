#pragma once

#include "core/ports/web_view_platform.h"

#include <QString>

#include <memory>

namespace lorevane {

// Qt WebEngine with one named profile below the application's data location: cookies and site storage persist,
// the HTTP cache is kept in memory only.
class WebEnginePlatform : public WebViewPlatform {
public:
    WebEnginePlatform();
    ~WebEnginePlatform() override;

    // Made on first use; throws PlatformException when the engine cannot make it.
    QWebEngineProfile* profile() override;

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace lorevane
