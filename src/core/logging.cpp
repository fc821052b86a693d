#include "core/logging.h"

#include "core/masking.h"

#include <atomic>
#include <cstdio>

Q_LOGGING_CATEGORY(lcShell, "lorevane.shell")
Q_LOGGING_CATEGORY(lcBrowser, "lorevane.browser")
Q_LOGGING_CATEGORY(lcApi, "lorevane.api")
Q_LOGGING_CATEGORY(lcStore, "lorevane.store")
Q_LOGGING_CATEGORY(lcSync, "lorevane.sync")
Q_LOGGING_CATEGORY(lcDeepLink, "lorevane.deeplink")
Q_LOGGING_CATEGORY(lcViewer, "lorevane.viewer")
Q_LOGGING_CATEGORY(lcHost, "lorevane.host")
Q_LOGGING_CATEGORY(lcWeb, "lorevane.web")

namespace lorevane::logging {

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

void maskingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString masked = masking::maskText(message);
    if (const QtMessageHandler next = previousHandler.load())
        next(type, context, masked);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, masked)));
}

} // namespace

void installMaskingHandler()
{
#ifdef NDEBUG
    // Rules from QT_LOGGING_RULES are applied after these, so a reader asked for the lines can still turn them on.
    QLoggingCategory::setFilterRules(QStringLiteral("lorevane.*.debug=false"));
#endif
    previousHandler.store(qInstallMessageHandler(maskingHandler));
}

} // namespace lorevane::logging
