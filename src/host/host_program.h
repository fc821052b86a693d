#pragma once

#include "core/config.h"

namespace lorevane {

// The whole life of the host program: its command line (--help, --version, an optional lorevane: link), one
// running client per user (a later launch hands its link over and ends with 0), then the main window on the
// given library's addresses until the last window closes. Returns the process's exit status.
int runHostProgram(int argc, char* argv[], Config config);

} // namespace lorevane
