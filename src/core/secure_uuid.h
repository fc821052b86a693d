// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace lorevane {

// A version-4 UUID drawn from the system's cryptographically secure random source (OpenSSL), in canonical
// lower-case form: 36 characters, hexadecimal groups of 8, 4, 4, 4 and 12 joined by "-".
// Throws Exception when the random source fails.
QString secureUuidV4();

} // namespace lorevane
