#pragma once

#include "core/ports/platform_service.h"

class QObject;
class QPdfDocument;
class QUrl;

namespace lorevane {

// The PDF engine: makes documents for the viewer and passes on links that a document opens.
class PdfViewerPlatform : public PlatformService {
public:
    virtual QPdfDocument* createDocument(QObject* parent) = 0;
    // A link inside a document; handed to the URL launcher.
    virtual bool openLink(const QUrl& url) = 0;
};

} // namespace lorevane
