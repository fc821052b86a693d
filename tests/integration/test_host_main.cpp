// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host program as the product runs it, but against a library named by the test: the end-to-end tests
// start it beside the library simulator. Only this test program reads these variables; the product has no
// way to change its addresses.
#include "host/host_program.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const QByteArray origin = qgetenv("LOREVANE_TEST_LIBRARY_ORIGIN");
    const QByteArray altReader = qgetenv("LOREVANE_TEST_ALT_READER_BASE_URL");
    const QByteArray probeHost = qgetenv("LOREVANE_TEST_PROBE_HOST");
    if (origin.isEmpty() || altReader.isEmpty() || probeHost.isEmpty()) {
        std::fputs(
            "lorevane-test-host: set LOREVANE_TEST_LIBRARY_ORIGIN, LOREVANE_TEST_ALT_READER_BASE_URL and "
            "LOREVANE_TEST_PROBE_HOST\n",
            stderr);
        return 2;
    }
    // The machine's shared-computer switch, which the product reads from a system file only.
    std::optional<lorevane::SharedComputerPolicy> shared;
    if (qEnvironmentVariableIsSet("LOREVANE_TEST_SHARED_COMPUTER")) {
        shared = lorevane::SharedComputerPolicy{};
        shared->enabled = qEnvironmentVariable("LOREVANE_TEST_SHARED_COMPUTER") == QLatin1String("1");
        shared->idleMinutes = qEnvironmentVariableIntValue("LOREVANE_TEST_IDLE_MINUTES");
    }
    return lorevane::runHostProgram(argc, argv,
                                    lorevane::Config(QString::fromUtf8(origin), QString::fromUtf8(altReader),
                                                     QString::fromUtf8(probeHost)),
                                    shared);
}
