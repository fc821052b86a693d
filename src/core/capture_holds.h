// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/capture_guard.h"

namespace lorevane {

// The one screen-capture switch of the application, shared by its holders (the browser's reader pages, the PDF
// viewer): capture stays blocked while any holder wants it. A holder calls unblock() only after a block() that
// answered true, once; a refused block() takes no hold.
class CaptureHolds : public CaptureGuard {
public:
    explicit CaptureHolds(CaptureGuard& platform);

    QCoro::Task<bool> block() override;
    // True when this holder's hold is released (the platform unblocked, or another holder still holds it).
    QCoro::Task<bool> unblock() override;

    int holders() const { return m_holders; }
    bool blocked() const { return m_blocked; }

private:
    CaptureGuard& m_platform;
    int m_holders = 0;
    bool m_blocked = false;
};

} // namespace lorevane
