// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/host_resolver.h"

#include <QObject>

namespace lorevane {

// QHostInfo's asynchronous lookup (IPv4 and IPv6).
class QtHostResolver : public QObject, public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(QString hostName) override;
};

} // namespace lorevane
