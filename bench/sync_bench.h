// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

namespace lorevane::bench {

// lorevane-bench sync --origin URL --token JWT --store DIR [--prefs FILE] [--keyring-service NAME]
// One synchronisation run through BookDownloadManager against the library at URL, with DIR as the documents
// directory, the real secure store (service "lorevane-bench" unless named) and a preferences file (DIR +
// "/preferences.ini" unless given). The token is stored first, outside the clock. Prints "requests" (HTTP
// requests the client sent, redirect hops included), "wall s", "peak RSS MiB", "max UI stall ms" (the longest
// the event loop did not turn, from a 1 ms timer), "books listed" and "errors logged"; exits 1 when the run
// logged an error.
int runSync(const QStringList& args);

} // namespace lorevane::bench
