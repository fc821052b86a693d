// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/async.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/pinned_strings.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace lorevane {

void reportUncaughtAsyncError(std::exception_ptr error)
{
    // The description is masked before it reaches the log, so keep this order.
    const QString text = masking::maskText(describeError(error));
    qCWarning(lcShell).noquote() << pinned::log::kUncaughtAsyncError + text;
}

QCoro::Task<> nextEventLoopTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    // The timer must run before it is awaited: awaiting an inactive one would not suspend, and the
    // caller would go on in the same turn.
    timer.start(0);
    co_await timer;
}

} // namespace lorevane
