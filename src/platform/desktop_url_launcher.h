#pragma once

#include "core/ports/url_launcher.h"

namespace lorevane {

// QDesktopServices, limited to http, https and mailto addresses: nothing else is handed to another application.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;
};

} // namespace lorevane
