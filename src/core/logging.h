// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

// One category per area; the debug lines of each area go through its category.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcDeepLink)
Q_DECLARE_LOGGING_CATEGORY(lcViewer)
Q_DECLARE_LOGGING_CATEGORY(lcHost)
Q_DECLARE_LOGGING_CATEGORY(lcWeb) // the web pages' console messages

namespace lorevane::logging {

// The process's one message handler, installed by the host before anything logs: every line of every category
// (Qt's and the web engine's included) passes masking::maskText before it reaches the handler that was in place,
// a backstop behind the masking each call site does. In a release build (NDEBUG) the lorevane.* debug lines
// are off unless QT_LOGGING_RULES turns them on.
void installMaskingHandler();

} // namespace lorevane::logging
