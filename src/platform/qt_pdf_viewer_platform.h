#pragma once

#include "core/ports/pdf_viewer_platform.h"

#include <QString>

namespace lorevane {

class UrlLauncher;

// Links inside a document go to the URL launcher. (Named for the engine it once made documents with; the host
// registers it under that name.)
class QtPdfViewerPlatform : public PdfViewerPlatform {
public:
    explicit QtPdfViewerPlatform(UrlLauncher* launcher);

    bool openLink(const QUrl& url) override;

private:
    UrlLauncher* m_launcher;
};

} // namespace lorevane
