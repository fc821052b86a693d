#pragma once

#include "core/ports/platform_service.h"

class QUrl;

namespace lorevane {

// The PDF viewer's platform side: passes on links that a document opens. (The viewer reads books with its own
// engine, in app/reader/engine.)
class PdfViewerPlatform : public PlatformService {
public:
    // A link inside a document; handed to the URL launcher.
    virtual bool openLink(const QUrl& url) = 0;
};

} // namespace lorevane
