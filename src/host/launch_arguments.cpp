// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/launch_arguments.h"

#include "host/pinned_strings.h"

#include <cstring>
#include <strings.h>

namespace lorevane {

namespace {
// Anything that mentions the scheme counts, not just a well-formed link: a mangled one may hold a token too.
bool holdsLink(const char* argument)
{
    for (const char* p = argument; *p != '\0'; ++p)
        if (::strncasecmp(p, pinned::host::handover::kLinkPrefix,
                          sizeof pinned::host::handover::kLinkPrefix - 1) == 0)
            return true;
    return false;
}
} // namespace

QStringList takeLaunchArguments(int& argc, char** argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    int kept = argc > 0 ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        if (holdsLink(argv[i])) {
            // volatile: the compiler may not drop a store to memory it considers dead.
            volatile char* bytes = argv[i];
            for (std::size_t n = std::strlen(argv[i]); n > 0; --n)
                *bytes++ = '\0';
        } else {
            argv[kept++] = argv[i];
        }
    }
    for (int i = kept; i < argc; ++i)
        argv[i] = nullptr;
    argc = kept;
    return arguments;
}

} // namespace lorevane
