#pragma once

#include "core/store/book_keys.h"

#include <QtGlobal>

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

} // namespace lorevane::store
