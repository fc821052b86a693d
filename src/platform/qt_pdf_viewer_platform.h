#pragma once

#include "core/ports/pdf_viewer_platform.h"

#include <QString>

namespace lorevane {

class UrlLauncher;

// Qt PDF documents; links inside a document go to the URL launcher.
class QtPdfViewerPlatform : public PdfViewerPlatform {
public:
    explicit QtPdfViewerPlatform(UrlLauncher* launcher);

    QPdfDocument* createDocument(QObject* parent) override;
    bool openLink(const QUrl& url) override;

private:
    UrlLauncher* m_launcher;
};

} // namespace lorevane
