// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

namespace lorevane {

// Takes the program's arguments before anything else reads them: returns a copy of all of them, then zeroes
// the bytes of every argument that holds a lorevane: link (what /proc/<pid>/cmdline shows to every local user,
// and a link may carry a sign-in token) and drops those arguments from argv, so Qt parses the rest as usual.
QStringList takeLaunchArguments(int& argc, char** argv);

} // namespace lorevane
