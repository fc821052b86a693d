// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

namespace lorevane::bench {

// lorevane-bench crypto encrypt --in BOOK --out ENC [--key B64 --iv B64] [--index PATH]
// lorevane-bench crypto decrypt --in ENC --key B64 --iv B64 (--out BOOK | --in-memory [--out BOOK])
// Both go through the store's own code: BookFileWriter (worker thread, atomic replace with sync) and the
// streaming decryption. --in-memory takes the viewer's path (the whole book in memory) and writes --out, if
// given, only after the clock stops. encrypt --index keeps the book's index at PATH afterwards, as a download
// does, and prints "index seconds".
int runCrypto(const QStringList& args);

} // namespace lorevane::bench
