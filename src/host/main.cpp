// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/host_program.h"

// The product always runs against the library it was built for: no option or variable changes its addresses.
int main(int argc, char* argv[])
{
    return lorevane::runHostProgram(argc, argv, lorevane::Config::fromBuild());
}
