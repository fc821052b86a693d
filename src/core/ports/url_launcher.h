#pragma once

#include "core/ports/platform_service.h"

#include <QUrl>

namespace lorevane {

// Hands an address to the system's default application. Only web and mail addresses are ever handed on.
class UrlLauncher : public PlatformService {
public:
    virtual bool canLaunch(const QUrl& url) const = 0;
    // False when the address is refused or no application took it.
    virtual bool launch(const QUrl& url) = 0;
};

} // namespace lorevane
