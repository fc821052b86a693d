// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The hot loops of the text step, for what the book format itself produces: ASCII, and 0xC2/0xC3 each
// followed by one continuation byte, in no order. Internal to the codec; declared here so that the tests can
// hold the kernels against each other.
namespace lorevane::store::detail {

// Decodes a block of such text to out and answers the new end of out, or nullptr when the block holds
// anything else (out then holds garbage, and the caller decodes the block the general way). The block must
// not start with a continuation byte. Writes at most size bytes from out, also when it answers nullptr.
using OwnTextKernel = char* (*)(const char* p, qsizetype size, char* out);

// Eight bytes at a time in plain 64-bit arithmetic: runs anywhere.
char* decodeOwnTextPortable(const char* p, qsizetype size, char* out);

// Sixteen bytes at a time with SSSE3 shuffles; nullptr when this build or this CPU has none.
OwnTextKernel ssse3OwnTextKernel();

// The fastest kernel this CPU runs.
OwnTextKernel bestOwnTextKernel();

// expandBytesToUtf8: out must have room for 2 * size bytes, all of which it may write.
using ExpandKernel = qsizetype (*)(const char* in, qsizetype size, char* out);
qsizetype expandPortable(const char* in, qsizetype size, char* out);
ExpandKernel ssse3ExpandKernel();
ExpandKernel bestExpandKernel();

} // namespace lorevane::store::detail
