// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/capture_guard_native.h"

namespace lorevane {

// X11 and Wayland offer an application no way to keep its window out of screenshots: both answer false.
QCoro::Task<bool> NativeCaptureGuard::block() { co_return false; }
QCoro::Task<bool> NativeCaptureGuard::unblock() { co_return false; }

} // namespace lorevane
