/*
 * Checks a URL's validity and scheme before the desktop opens it; launch returns false for a
 * refused URL and for a failed opening alike.
 */
#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

namespace lorevane {

bool DesktopUrlLauncher::canLaunch(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

bool DesktopUrlLauncher::launch(const QUrl& url) { return canLaunch(url) && QDesktopServices::openUrl(url); }

} // namespace lorevane
