// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/config.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>

// Shared by every fuzz target. A broken invariant ends the process with a message, which libFuzzer reports as a
// crash with the input that caused it and the replay program as a failed test.
namespace lorevane::fuzz {

[[noreturn]] void fail(const char* file, int line, const char* condition, const QString& detail = {});

#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::lorevane::fuzz::fail(__FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__);               \
    } while (false)

// The input as bytes (no copy) and as text (invalid UTF-8 replaced, as QString::fromUtf8 does everywhere else).
QByteArray bytesOf(const std::uint8_t* data, std::size_t size);
QString textOf(const std::uint8_t* data, std::size_t size);

// An address's query parameters by name (decoded once: looking each one up in turn would make a target's own
// checks quadratic in the number of parameters and starve the fuzzer on long inputs).
QHash<QString, QString> parametersOf(const QUrl& url);

// The deployment values the targets and their seeds are written for.
const Config& config();

// True when an error message is one of the texts the token and JSON decoders are allowed to produce. They must
// never quote their input, which may be a sign-in token; digits (byte offsets) are allowed to vary.
bool isKnownDecodeMessage(const QString& message);

} // namespace lorevane::fuzz
