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

// Qt 6.4's PDF search warns, in no category of its own, with the book's text around a match whose case differs
// from the searched text's: a book's text stays out of the log.
bool quotesABook(const QString& message)
{
    return message.startsWith(QLatin1String("search string ")) &&
           message.contains(QLatin1String(" not found in context "));
}

void maskingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && quotesABook(message))
        return;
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
