// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_file_reader.h"

#include "core/errors.h"
#include "core/pinned_strings.h"
#include "core/run_in_background.h"
#include "core/store/book_cipher.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace lorevane::store {

namespace {

constexpr qint64 kReadPiece = qint64(1024) * 1024;

void openForReading(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QString(pinned::error::kCannotOpenFileBecause).arg(file.errorString()),
                                  file.fileName());
}

// Feeds the file to decryptor a piece at a time; after each piece, onOutput sees what came out.
template <typename OnOutput>
void decryptPieces(QFile& file, BookDecryptor& decryptor, QByteArray& out, OnOutput onOutput)
{
    // A small file (a short book, a damaged one) needs no full-size buffer.
    QByteArray piece(std::clamp(file.size(), qint64(1), kReadPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            throw FileSystemException(QString(pinned::error::kCannotReadFileBecause).arg(file.errorString()),
                                      file.fileName());
        if (n == 0)
            break;
        decryptor.update(QByteArrayView(piece.constData(), n), out);
        onOutput();
    }
    decryptor.finish(out);
    onOutput();
}

// A book of hundreds of MiB would otherwise be faulted in 4 KiB at a time, which costs more than decrypting
// it.
void adviseHugePages([[maybe_unused]] QByteArray& buffer)
{
#ifdef Q_OS_LINUX
    constexpr quintptr kHuge = quintptr(2) * 1024 * 1024;
    const auto begin = reinterpret_cast<quintptr>(buffer.data());
    const quintptr from = (begin + kHuge - 1) / kHuge * kHuge;
    const quintptr to = (begin + quintptr(buffer.capacity())) / kHuge * kHuge;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint: failure changes nothing
#endif
}

} // namespace

void decryptBookFileTo(const QString& path, const BookKeys& keys,
                       const std::function<void(QByteArrayView)>& sink)
{
    QFile file(path);
    openForReading(file);
    BookDecryptor decryptor(keys);
    QByteArray out;
    try {
        decryptPieces(file, decryptor, out, [&] {
            if (!out.isEmpty())
                sink(out);
            out.resize(0); // keeps the buffer for the next piece
        });
    } catch (...) {
        wipeBuffer(out);
        throw;
    }
    wipeBuffer(out);
}

QByteArray decryptBookFileToMemory(const QString& path, const BookKeys& keys)
{
    QFile file(path);
    openForReading(file);
    BookDecryptor decryptor(keys);
    QByteArray book;
    // The book is never longer than the file. Reserving that much costs address space only: the pages that
    // the book does not reach are never touched.
    book.reserve(file.size() + 16);
    adviseHugePages(book);
    try {
        decryptPieces(file, decryptor, book, [] {});
    } catch (...) {
        wipeBuffer(book);
        throw;
    }
    // Not squeezed: that would copy the book and free the old block unwiped. The unused tail of the reservation
    // (the padding's few bytes) was never touched.
    return book;
}

QCoro::Task<QByteArray> decryptBookFile(QString path, BookKeys keys)
{
    return runInBackground(
        [path = std::move(path), keys = std::move(keys)] { return decryptBookFileToMemory(path, keys); });
}

QCoro::Task<QByteArray> decryptBookFile(QString path, QString keyBase64, QString ivBase64)
{
    QCoro::Task<QByteArray> decryption =
        decryptBookFile(std::move(path), BookKeys::fromBase64(keyBase64, ivBase64));
    co_return co_await std::move(decryption);
}

} // namespace lorevane::store
