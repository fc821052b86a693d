/*
 * Hands a link to the launcher and returns its answer, or false when the launcher is null.
 */
#include "platform/qt_pdf_viewer_platform.h"

#include "core/ports/url_launcher.h"

namespace lorevane {

QtPdfViewerPlatform::QtPdfViewerPlatform(UrlLauncher* launcher)
    : m_launcher(launcher)
{
}

bool QtPdfViewerPlatform::openLink(const QUrl& url) { return m_launcher && m_launcher->launch(url); }

} // namespace lorevane
