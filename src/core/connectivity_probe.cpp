// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/connectivity_probe.h"

#include "core/errors.h"
#include "core/ports/host_resolver.h"

namespace lorevane {

// Reduces one awaited name lookup to a yes or no; the resolver is held by reference, so it must
// outlive the suspended coroutine, while the host name is taken by value.
QCoro::Task<bool> checkInternetConnection(HostResolver& resolver, QString probeHost)
{
    try {
        const QList<QHostAddress> addresses = co_await resolver.lookup(std::move(probeHost));
        co_return (!addresses.isEmpty() && !addresses.first().isNull());
    } catch (const SocketException&) {
        co_return false;
    }
}

} // namespace lorevane
