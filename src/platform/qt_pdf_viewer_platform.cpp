#include "platform/qt_pdf_viewer_platform.h"

#include "core/ports/url_launcher.h"

#include <QPdfDocument>

namespace lorevane {

QtPdfViewerPlatform::QtPdfViewerPlatform(UrlLauncher* launcher)
    : m_launcher(launcher)
{
}

QPdfDocument* QtPdfViewerPlatform::createDocument(QObject* parent) { return new QPdfDocument(parent); }

bool QtPdfViewerPlatform::openLink(const QUrl& url) { return m_launcher && m_launcher->launch(url); }

} // namespace lorevane
