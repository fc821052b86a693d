// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/capture_holds.h"

namespace lorevane {

CaptureHolds::CaptureHolds(CaptureGuard& platform)
    : m_platform(platform)
{
}

QCoro::Task<bool> CaptureHolds::block()
{
    if (m_blocked) {
        ++m_holders;
        co_return true;
    }
    const bool blocked = co_await m_platform.block();
    if (blocked) {
        m_blocked = true;
        ++m_holders;
    }
    co_return blocked;
}

QCoro::Task<bool> CaptureHolds::unblock()
{
    if (m_holders > 1) {
        --m_holders;
        co_return true;
    }
    const bool unblocked = co_await m_platform.unblock();
    if (!unblocked)
        co_return false;
    if (m_holders > 0)
        --m_holders;
    m_blocked = false;
    // Another holder took a hold while the platform was switching off: it gets its block back.
    if (m_holders > 0)
        m_blocked = co_await m_platform.block();
    co_return true;
}

} // namespace lorevane
