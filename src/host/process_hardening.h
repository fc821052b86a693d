// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace lorevane {

// The process holds sign-in tokens, book keys and decrypted pages in memory: it writes no core file when it
// crashes, and other processes of the same user may not trace it or read its memory (where the system allows).
// True when both took effect.
bool keepSecretsOutOfCoreDumps();

} // namespace lorevane
