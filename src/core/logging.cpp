#include "core/logging.h"

Q_LOGGING_CATEGORY(lcShell, "lorevane.shell")
Q_LOGGING_CATEGORY(lcBrowser, "lorevane.browser")
Q_LOGGING_CATEGORY(lcApi, "lorevane.api")
Q_LOGGING_CATEGORY(lcStore, "lorevane.store")
Q_LOGGING_CATEGORY(lcSync, "lorevane.sync")
Q_LOGGING_CATEGORY(lcDeepLink, "lorevane.deeplink")
Q_LOGGING_CATEGORY(lcViewer, "lorevane.viewer")
Q_LOGGING_CATEGORY(lcHost, "lorevane.host")
