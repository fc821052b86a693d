// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lorevane {

// Where deep links come from: the host, which knows the program's arguments and hears later launches.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The link the program was started with, if any.
    virtual std::optional<QString> initialLink() const = 0;

Q_SIGNALS:
    // A link that arrived while the program runs.
    void linkArrived(const QString& link);
};

} // namespace lorevane
