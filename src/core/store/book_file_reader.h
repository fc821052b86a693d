// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_keys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Reading an encrypted book file back. The book only ever exists in memory (for
// the reader's PDF engine, which reads a QIODevice): nothing here writes a decrypted copy to disk.
namespace lorevane::store {

// Reads the file at path a piece at a time and hands the book's bytes to sink as they are decrypted.
// Blocking. Throws FileSystemException when the file is missing or unreadable, and the FormatException of
// BookDecryptor::finish() when it is damaged (empty, cut short, bad padding); in those cases sink may already
// have had part of the book.
void decryptBookFileTo(const QString& path, const BookKeys& keys,
                       const std::function<void(QByteArrayView)>& sink);

// The whole book in memory. Blocking.
QByteArray decryptBookFileToMemory(const QString& path, const BookKeys& keys);

// The same on a worker thread, awaited: what the viewer's decryption uses.
QCoro::Task<QByteArray> decryptBookFile(QString path, BookKeys keys);

// The key and IV as stored (standard Base64 texts), checked first: a text that is not Base64 fails with
// FormatException before the file is touched.
QCoro::Task<QByteArray> decryptBookFile(QString path, QString keyBase64, QString ivBase64);

} // namespace lorevane::store
