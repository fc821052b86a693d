// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_keys.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class QThreadPool;

namespace lorevane::store {

class PositionalFile;

// Where the bytes of a book sit in its encrypted file. The file is the book's UTF-8 form P under a counter-mode
// keystream, so a file offset is a P offset and decryption can start at any of them; only the text step makes
// book offsets differ. The index keeps, about every kStep bytes of P, a place where decoding may start afresh
// and the book offset it starts at, so that any piece of the book is read by decrypting from the nearest one.
class BookFileIndex {
public:
    struct Entry {
        qint64 bookOffset = 0;
        qint64 plainOffset = 0;
    };

    // P bytes between two entries (an entry sits at the first place decoding may start at or after each step).
    static constexpr qint64 kStep = 16 * 1024;

    // Passes once over the whole file and checks it as BookDecryptor does, with the same errors: FormatException
    // when it is empty, its length is not a multiple of 16 or its padding is not PKCS#7; FileSystemException
    // when it cannot be read. Damaged UTF-8 is no error: it counts as the replacement bytes it decodes to.
    // Blocking; the file's pieces are spread over the calling thread and the free threads of the pool given, or
    // of the global pool less one core (left to the UI thread) when none is given. Nothing decrypted outlives the call: the scratch buffers are wiped. A step other
    // than kStep is for tests, which need many entries in a small book.
    static BookFileIndex build(const PositionalFile& file, const BookKeys& keys, QThreadPool* pool = nullptr,
                               qint64 step = kStep);

    // The index is kept in a file of its own beside the book (written after a download, or after the first
    // opening of a book stored without one), so that later openings skip the pass. It is encrypted and
    // authenticated under keys derived from the book's, for a book file of exactly fileSize bytes: it tells
    // nothing of the book, and one that is damaged, cut short, or made for another file or for an earlier book
    // stored under this name (which had other keys) is never taken. save() replaces the file atomically and
    // throws FileSystemException; load() gives nothing for a missing, unreadable or refused file.
    void save(const QString& indexPath, const BookKeys& keys, qint64 fileSize) const;
    // Only an index made with `step` is taken, so a file is never read beyond the size such an index can have.
    static std::optional<BookFileIndex> load(const QString& indexPath, const BookKeys& keys, qint64 fileSize,
                                             qint64 step = kStep);

    // P's length from the file's size and last block; throws as build() does for a damaged file.
    static qint64 plainSizeOf(const PositionalFile& file, const BookKeys& keys);

    qint64 bookSize() const { return m_bookSize; }
    // P's length: the file's without the padding.
    qint64 plainSize() const { return m_plainSize; }
    qint64 step() const { return m_step; }
    const std::vector<Entry>& entries() const { return m_entries; }
    // The last entry at or before bookOffset (the first entry for offsets before it).
    Entry entryFor(qint64 bookOffset) const;

private:
    std::vector<Entry> m_entries;
    qint64 m_bookSize = 0;
    qint64 m_plainSize = 0;
    qint64 m_step = kStep;
};

// Passes over the book file and keeps its index at indexPath, as after a download. Blocking; throws as build()
// and save() do.
void keepBookFileIndex(const QString& bookPath, const BookKeys& keys, const QString& indexPath);

} // namespace lorevane::store
