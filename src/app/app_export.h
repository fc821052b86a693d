// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the App library shows to the host, the tests, the benchmarks and the fuzzers: it is built with hidden
// symbols, so everything not marked stays inside it. LOREVANE_APP_BUILD is defined only while the library itself
// is compiled (Windows exports from there and imports everywhere else).
#if defined(_WIN32)
#if defined(LOREVANE_APP_BUILD)
#define LOREVANE_APP_EXPORT __declspec(dllexport)
#else
#define LOREVANE_APP_EXPORT __declspec(dllimport)
#endif
#else
#define LOREVANE_APP_EXPORT __attribute__((visibility("default")))
#endif
