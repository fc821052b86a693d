// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt_host_resolver.h"

#include "core/errors.h"
#include "platform/pinned_strings.h"

#include <QFuture>
#include <QHostInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace lorevane {

QCoro::Task<QList<QHostAddress>> QtHostResolver::lookup(QString hostName)
{
    // QPromise can only be moved, so the callback shares ownership of it and keeps it alive after
    // this frame suspends.
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    QFuture<QHostInfo> future = promise->future();
    promise->start();
    // With this as context, the callback runs on this object's thread, which needs a running event
    // loop.
    QHostInfo::lookupHost(hostName, this, [promise](const QHostInfo& info) {
        promise->addResult(info);
        promise->finish();
    });
    const QHostInfo info = co_await future;
    // A failed lookup also arrives as a result, so its error code is checked here and becomes an
    // exception.
    if (info.error() != QHostInfo::NoError)
        throw SocketException(
            QString(pinned::platform::error::kHostLookupFailed).arg(hostName, info.errorString()));
    co_return info.addresses();
}

} // namespace lorevane
