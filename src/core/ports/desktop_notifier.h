// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace lorevane {

// The desktop's notifications: a short message with a title that the desktop shows outside the window.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows one notification. Fails with a PlatformException when the desktop has no notification service or
    // refuses it.
    virtual QCoro::Task<> notify(QString title, QString body) = 0;
};

} // namespace lorevane
