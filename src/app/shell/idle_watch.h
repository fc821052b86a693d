// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace lorevane {

// Calls `onIdle` once when the application has had no input (keys, mouse, wheel, touch) for `idleMs`; any input
// starts the wait again.
class LOREVANE_APP_EXPORT IdleWatch : public QObject {
    Q_OBJECT
public:
    IdleWatch(int idleMs, std::function<void()> onIdle, QObject* parent = nullptr);
    ~IdleWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_timer;
    std::function<void()> m_onIdle;
};

} // namespace lorevane
