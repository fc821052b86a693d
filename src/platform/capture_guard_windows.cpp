// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/capture_guard_native.h"

#include <windows.h>

namespace lorevane {

QCoro::Task<bool> NativeCaptureGuard::block()
{
    // The QPointer turns null once the window is destroyed, and there is then nothing to protect.
    if (!m_window)
        co_return false;
    // The call returns zero on failure, so true means that Windows accepted the setting.
    co_return SetWindowDisplayAffinity(reinterpret_cast<HWND>(m_window->winId()), WDA_EXCLUDEFROMCAPTURE) !=
        0;
}

QCoro::Task<bool> NativeCaptureGuard::unblock()
{
    if (!m_window)
        co_return false;
    co_return SetWindowDisplayAffinity(reinterpret_cast<HWND>(m_window->winId()), WDA_NONE) != 0;
}

} // namespace lorevane
