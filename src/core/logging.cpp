// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/logging.h"

#include "core/masking.h"
#include "core/pinned_strings.h"

#include <atomic>
#include <cstdio>

Q_LOGGING_CATEGORY(lcShell, lorevane::pinned::logcat::kShell)
Q_LOGGING_CATEGORY(lcBrowser, lorevane::pinned::logcat::kBrowser)
Q_LOGGING_CATEGORY(lcApi, lorevane::pinned::logcat::kApi)
Q_LOGGING_CATEGORY(lcStore, lorevane::pinned::logcat::kStore)
Q_LOGGING_CATEGORY(lcSync, lorevane::pinned::logcat::kSync)
Q_LOGGING_CATEGORY(lcDeepLink, lorevane::pinned::logcat::kDeepLink)
Q_LOGGING_CATEGORY(lcViewer, lorevane::pinned::logcat::kViewer)
Q_LOGGING_CATEGORY(lcHost, lorevane::pinned::logcat::kHost)
Q_LOGGING_CATEGORY(lcWeb, lorevane::pinned::logcat::kWeb)

namespace lorevane::logging {

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

// Qt 6.4's PDF search warns, in no category of its own, with the book's text around a match whose case differs
// from the searched text's: a book's text stays out of the log.
bool quotesABook(const QString& message)
{
    return message.startsWith(pinned::log::kQtSearchWarningStart) &&
           message.contains(pinned::log::kQtSearchWarningContext);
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
    QLoggingCategory::setFilterRules(pinned::logcat::kReleaseRules);
#endif
    previousHandler.store(qInstallMessageHandler(maskingHandler));
}

} // namespace lorevane::logging
