// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/desktop_notifier.h"

#include <memory>

namespace lorevane {

// The desktop's notifications: on Linux the freedesktop Notifications service on the session bus, elsewhere a
// message from an icon in the system tray.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier();

} // namespace lorevane
