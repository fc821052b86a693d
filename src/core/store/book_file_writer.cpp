// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_file_writer.h"

#include "core/errors.h"
#include "core/pinned_strings.h"
#include "core/run_in_background.h"
#include "core/store/atomic_file.h"
#include "core/store/book_cipher.h"
#include "core/store/byte_text_codec.h"

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <mutex>

namespace lorevane::store {

// What the writer and its batch jobs share. The jobs write disjoint ranges of the temporary file at once; the
// file is opened, discarded and committed under the mutex, and discarded only when no job is running.
struct BookFileWriter::Shared {
    Shared(const QString& target, const BookKeys& keys)
        : keys(keys)
        , file(target)
    {
    }

    void openFile()
    {
        std::lock_guard lock(mutex);
        file.open();
    }

    void discardFile()
    {
        std::lock_guard lock(mutex);
        file.discard();
    }

    // No more work: the temporary file goes now, or when the last running job ends.
    void cancel()
    {
        cancelled = true;
        if (running == 0)
            discardFile();
    }

    // Around every job, so that a cancel that came while jobs ran is carried out by the last of them.
    void jobStarted() { ++running; }
    void jobEnded()
    {
        if (--running == 0 && cancelled)
            discardFile();
    }

    const BookKeys keys;
    std::mutex mutex;
    AtomicFile file;
    std::atomic<bool> cancelled{false};
    std::atomic<int> running{0};
};

BookFileWriter::BookFileWriter(QString targetPath, const BookKeys& keys)
    : m_targetPath(std::move(targetPath))
    , m_shared(std::make_shared<Shared>(m_targetPath, keys))
{
}

BookFileWriter::~BookFileWriter()
{
    if (m_state != State::Finished)
        m_shared->cancel();
}

void BookFileWriter::requireOpen() const
{
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_state != State::Open)
        throw Exception(QString(pinned::error::kWriterClosed).arg(m_targetPath));
}

void BookFileWriter::dispatchBatch()
{
    if (m_batch.isEmpty())
        return;
    const qint64 offset = m_plaintextSize;
    m_plaintextSize += m_batch.size() + m_batchHighBytes;

    m_shared->jobStarted();
    struct JobEnd {
        Shared* shared;
        ~JobEnd() { shared->jobEnded(); }
    };
    QFuture<std::exception_ptr> job = startInBackground(
        QThreadPool::globalInstance(), [shared = m_shared, batch = m_batch, offset]() mutable {
            // The job counts as done, failed or not, only after it let go of the batch (declared before it, so
            // it ends after it), so that the writer gets its buffer back unshared.
            const JobEnd end{shared.get()};
            const QByteArray book = std::move(batch);
            if (shared->cancelled)
                return;
            // Each pool thread keeps its buffer: a fresh one per batch costs a page fault per 4 KiB.
            thread_local QByteArray out;
            out.resize(0);
            out.reserve(2 * kBatchBytes);
            encryptBookPiece(shared->keys, offset, book, out);
            shared->openFile();
            shared->file.writeAt(offset, out.constData(), out.size());
        });
    m_queuedBytes += m_batch.size();
    m_inFlight.push_back({job, std::move(m_batch)});
    m_batch = QByteArray();
    m_batchHighBytes = 0;
}

void BookFileWriter::fail(std::exception_ptr error)
{
    m_error = std::move(error);
    m_state = State::Failed;
    m_shared->cancel();
}

std::exception_ptr BookFileWriter::takeFinished()
{
    std::exception_ptr first;
    while (!m_inFlight.empty() && m_inFlight.front().job.isFinished())
        first = retireOldest(first);
    return first;
}

std::exception_ptr BookFileWriter::retireOldest(const std::exception_ptr& first)
{
    Batch& batch = m_inFlight.front();
    const std::exception_ptr error = batch.job.result();
    m_queuedBytes -= batch.buffer.size();
    m_spare.append(std::move(batch.buffer));
    m_inFlight.pop_front();
    return first ? first : error;
}

// After a failed batch: stops the others, waits for them, and only then reports, so that the temporary file
// is gone by the time the caller hears of the failure.
QCoro::Task<> BookFileWriter::failAfterDraining(std::exception_ptr error)
{
    m_shared->cancelled = true;
    std::exception_ptr ignored;
    co_await drain(ignored);
    fail(error);
    std::rethrow_exception(error);
}

// Waits for every batch job; sets firstError to the first failure among them.
QCoro::Task<> BookFileWriter::drain(std::exception_ptr& firstError)
{
    while (!m_inFlight.empty()) {
        QFuture<std::exception_ptr> job = m_inFlight.front().job;
        co_await job;
        firstError = retireOldest(firstError);
    }
}

QCoro::Task<> BookFileWriter::write(QByteArray bytes)
{
    requireOpen();
    if (std::exception_ptr error = takeFinished())
        co_await failAfterDraining(error);
    m_bytesIn += bytes.size();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (m_batch.capacity() < kBatchBytes) {
            m_batch = m_spare.isEmpty() ? QByteArray() : m_spare.takeLast();
            m_batch.resize(0);
            m_batch.reserve(kBatchBytes);
        }
        const qsizetype n = qMin<qsizetype>(left, kBatchBytes - m_batch.size());
        m_batch.append(data, n);
        m_batchHighBytes += countHighBytes(data, n);
        data += n;
        left -= n;
        if (m_batch.size() == kBatchBytes)
            dispatchBatch();
    }

    while (m_queuedBytes > kMaxQueuedBytes) {
        QFuture<std::exception_ptr> oldest = m_inFlight.front().job;
        co_await oldest;
        if (std::exception_ptr error = takeFinished())
            co_await failAfterDraining(error);
    }
}

QCoro::Task<> BookFileWriter::finish()
{
    requireOpen();
    m_state = State::Finishing;
    dispatchBatch();
    std::exception_ptr error;
    co_await drain(error);
    if (!error) {
        // The padding closes the file; sync and rename follow on a worker, since both can take a while.
        QCoro::Task<> closing = runInBackground([shared = m_shared, size = m_plaintextSize] {
            const QByteArray padding = encryptedPadding(shared->keys, size);
            std::lock_guard lock(shared->mutex);
            shared->file.open();
            shared->file.writeAt(size, padding.constData(), padding.size());
            shared->file.commit();
        });
        try {
            co_await std::move(closing);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        fail(error);
        std::rethrow_exception(error);
    }
    m_state = State::Finished;
}

QCoro::Task<> BookFileWriter::abort()
{
    if (m_state == State::Finished)
        co_return;
    if (m_state != State::Failed)
        m_state = State::Aborted;
    m_shared->cancelled = true;
    m_batch.clear();
    m_batchHighBytes = 0;
    std::exception_ptr ignored; // an earlier failure changes nothing: everything goes
    co_await drain(ignored);
    // Deleting gigabytes written a moment ago (a body that never ended) can take the file system seconds.
    QCoro::Task<> discarding = runInBackground([shared = m_shared] { shared->cancel(); });
    co_await std::move(discarding);
}

} // namespace lorevane::store
