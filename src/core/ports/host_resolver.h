// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace lorevane {

// Name resolution for the connectivity probe: addresses of any family, no time limit of its own.
// A network or name-resolution failure is thrown as SocketException; other failures pass through as they are.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString hostName) = 0;
};

} // namespace lorevane
