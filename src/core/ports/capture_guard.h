// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

namespace lorevane {

// Screen-capture prevention for the application's window: one switch for the whole application.
class CaptureGuard {
public:
    virtual ~CaptureGuard() = default;
    // Each answers true when the change took effect, false when the platform cannot do it.
    virtual QCoro::Task<bool> block() = 0;
    virtual QCoro::Task<bool> unblock() = 0;
};

} // namespace lorevane
