// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_file_index.h"
#include "core/store/book_keys.h"
#include "core/store/byte_text_codec.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>
#include <vector>

namespace lorevane::store {

class BookKeystream;
class PositionalFile;

// A book read straight from its encrypted file, for the reader's PDF engine: read-only, random access,
// the book's size known from the start. Opening passes once over the file (BookFileIndex); each read then
// decrypts only from the index entry before it, and goes on from where the last read ended when it continues
// it. The last few small pieces decoded are kept (at most kRecentBytes), since a PDF parser goes back and forth
// between a few places; no more of the book is ever in memory, and what is dropped is wiped, as is everything
// when the device closes. Reads may come from any thread, one at a time.
class BookFileDevice : public QIODevice {
    Q_OBJECT
public:
    // Opens the file, checks it and indexes it on a worker thread, and makes the device, open for reading, on
    // the calling thread. Fails as decryptBookFile does: FileSystemException for a missing or unreadable file,
    // FormatException for a damaged one. With an indexPath, the index kept there is taken when it is this
    // file's (BookFileIndex::load), so that opening reads no more than the file's last block; otherwise the
    // pass makes it and it is kept there for the next opening (a failure to keep it is no failure to open).
    static QCoro::Task<std::unique_ptr<BookFileDevice>> openFile(QString path, BookKeys keys,
                                                                 QString indexPath = {});
    // The same, blocking. A step other than the index's own is for tests.
    static std::unique_ptr<BookFileDevice> openFileBlocking(const QString& path, const BookKeys& keys,
                                                            qint64 indexStep = BookFileIndex::kStep,
                                                            const QString& indexPath = {});

    ~BookFileDevice() override;

    // Book bytes kept from earlier pieces; a piece larger than a quarter of it (a long sequential read) is not.
    static constexpr qsizetype kRecentBytes = 256 * 1024;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_index.bookSize(); }
    void close() override;

    const BookFileIndex& index() const { return m_index; }
    // Whether the index came from its kept file rather than a pass over the book.
    bool indexWasKept() const { return m_indexWasKept; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Opened;
    static Opened openBlocking(const QString& path, const BookKeys& keys, qint64 indexStep,
                               const QString& indexPath);
    explicit BookFileDevice(Opened opened);

    void restartAt(const BookFileIndex::Entry& entry);
    // Keeps the window among the recent pieces before it is replaced, dropping (and wiping) the oldest.
    void keepWindow();
    // Copies what a recent piece holds from `at` on; 0 when none holds it.
    qint64 copyFromRecent(qint64 at, char* data, qint64 length) const;
    // Decodes the next piece after the cursor into the window; false at the end of the book.
    bool advance(qint64 wanted);
    void wipe();

    std::unique_ptr<PositionalFile> m_file;
    BookKeys m_keys;
    BookFileIndex m_index;
    bool m_indexWasKept = false;

    std::mutex m_mutex;
    // The decoding cursor: the next P byte to decrypt, and the book offset of what it will give.
    std::unique_ptr<BookKeystream> m_keystream;
    Utf8LowByteDecoder m_decoder;
    qint64 m_plainAt = 0;
    qint64 m_bookAt = 0;
    bool m_positioned = false;
    // The book's bytes [m_bookAt - m_window.size(), m_bookAt): the last piece decoded.
    QByteArray m_window;
    QByteArray m_plain; // decryption scratch
    struct Piece {
        qint64 bookStart = 0;
        QByteArray bytes;
    };
    std::vector<Piece> m_recent; // oldest first
    qsizetype m_recentBytes = 0;
};

} // namespace lorevane::store
