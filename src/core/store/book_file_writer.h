// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_keys.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <memory>

namespace lorevane::store {

// Streams one book into its encrypted book file while the book arrives. The pieces are expanded, encrypted
// and written on worker threads into a temporary file beside the target; finish() adds the padding and puts
// the file in place atomically (see AtomicFile). Until then the target is untouched, and a writer that is
// aborted, fails or is destroyed unfinished leaves no temporary file behind.
//
// The pieces are copied into batches of a fixed size, whose buffers are reused: the caller's buffers are
// freed where they were made, and no page is faulted in twice. A batch's place in the file is fixed when it
// is handed over (the length of what went before is counted on the calling thread), so batches are encrypted
// and written in parallel and the result is the same as in order.
//
// Memory stays bounded whatever the book's size: at most a few MiB wait for the workers, and write() waits
// while they are behind. Used from the thread that made it (the UI thread); await each call before the next,
// and keep the writer alive while a call is awaited.
class BookFileWriter {
public:
    static constexpr qint64 kBatchBytes = 512 * 1024;          // pieces go to a worker in batches this big
    static constexpr qint64 kMaxQueuedBytes = 8 * 1024 * 1024; // write() waits above this

    BookFileWriter(QString targetPath, const BookKeys& keys);
    ~BookFileWriter();
    BookFileWriter(const BookFileWriter&) = delete;
    BookFileWriter& operator=(const BookFileWriter&) = delete;

    // Queues the next bytes of the book. Completes at once unless too much is queued. Throws the failure of
    // an earlier batch (FileSystemException when the temporary file cannot be made or written), once the
    // temporary file is gone; and Exception when the writer was already finished or aborted.
    QCoro::Task<> write(QByteArray bytes);

    // Writes what is queued and the padding, syncs, and replaces the target. On failure the target stays as
    // it was, the temporary file is gone and the error is thrown.
    QCoro::Task<> finish();

    // Drops everything written: when this completes, no temporary file is left and the target is as it was.
    // Does nothing after finish() has completed.
    QCoro::Task<> abort();

    const QString& targetPath() const { return m_targetPath; }
    qint64 bytesWritten() const { return m_bytesIn; } // book bytes accepted so far

private:
    struct Shared;
    enum class State { Open, Finishing, Finished, Aborted, Failed };
    struct Batch {
        QFuture<std::exception_ptr> job;
        QByteArray buffer; // handed back for reuse once the job is done
    };

    void requireOpen() const;
    void dispatchBatch();
    std::exception_ptr takeFinished();
    std::exception_ptr retireOldest(const std::exception_ptr& first);
    void fail(std::exception_ptr error);
    QCoro::Task<> failAfterDraining(std::exception_ptr error);
    QCoro::Task<> drain(std::exception_ptr& firstError);

    QString m_targetPath;
    std::shared_ptr<Shared> m_shared;
    std::deque<Batch> m_inFlight;
    qint64 m_queuedBytes = 0;
    QByteArray m_batch;          // the batch being filled
    qint64 m_batchHighBytes = 0; // its bytes of 0x80 or more
    QList<QByteArray> m_spare;   // batch buffers back from the workers
    qint64 m_bytesIn = 0;
    qint64 m_plaintextSize = 0; // P's length so far: where the next batch goes
    State m_state = State::Open;
    std::exception_ptr m_error;
};

} // namespace lorevane::store
