// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/process_hardening.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/resource.h>
#elif defined(__APPLE__)
#include <sys/resource.h>
#endif

namespace lorevane {

bool keepSecretsOutOfCoreDumps()
{
#if defined(__linux__)
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable: no core file even where a pipe handler (systemd-coredump) ignores the limit, and no ptrace
    // or /proc/<pid>/mem for the user's other processes. The web engine's helpers are programs of their own.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
#elif defined(__APPLE__)
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_CORE, &none) == 0;
#else
    return true;
#endif
}

} // namespace lorevane
