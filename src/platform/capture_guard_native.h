// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/capture_guard.h"

#include <QPointer>
#include <QWidget>

namespace lorevane {

// Screen-capture prevention for one top-level window, with the operating system's own mechanism:
// macOS NSWindow sharing type none, Windows display affinity WDA_EXCLUDEFROMCAPTURE, none on Linux.
class NativeCaptureGuard : public CaptureGuard {
public:
    explicit NativeCaptureGuard(QWidget* window)
        : m_window(window)
    {
    }

    QCoro::Task<bool> block() override;
    QCoro::Task<bool> unblock() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace lorevane
