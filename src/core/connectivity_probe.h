// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace lorevane {

class HostResolver;

// Resolves probeHost (any address family, no time limit). True when at least one address came back and the
// first one has a non-empty raw address; false when none came back or resolution failed with a SocketException.
// Any other error passes to the caller.
QCoro::Task<bool> checkInternetConnection(HostResolver& resolver, QString probeHost);

} // namespace lorevane
