// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

namespace lorevane {

class Config;

// The start address of the web application. With no requested address: webAppBaseUrl + "/?os=macos&platform=desktop".
// Otherwise the requested address's scheme, host and path with its query re-encoded, "platform" = "desktop" and then
// "os" = "macos" appended when missing. User information and fragment are dropped; the port is kept only when the
// address is on the library's own origin (a sign-in or reader address must reach the same server).
// An address that does not parse as an absolute address gives the default start address.
QString composeStartUrl(const Config& config, const std::optional<QString>& requestedUrl);

} // namespace lorevane
