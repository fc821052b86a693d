#include "core/store/book_file_writer.h"

#include "core/errors.h"
#include "core/store/atomic_file.h"
#include "core/store/book_cipher.h"

#include <QNetworkReply>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <atomic>

namespace lorevane::store {

// What the worker jobs share. Jobs run one after another (each is chained to the one before), so nothing here
// is touched by two threads at once; only `cancelled` is read while the UI thread may set it.
struct BookFileWriter::Shared {
    Shared(const QString& target, const BookKeys& keys)
        : file(target)
        , encryptor(keys)
    {
    }

    AtomicFile file;
    BookEncryptor encryptor;
    QByteArray out; // ciphertext of one batch, reused
    std::atomic<bool> cancelled{false};
};

BookFileWriter::BookFileWriter(QString targetPath, const BookKeys& keys)
    : m_targetPath(std::move(targetPath))
    , m_shared(std::make_shared<Shared>(m_targetPath, keys))
    , m_tail(QtFuture::makeReadyFuture())
{
}

BookFileWriter::~BookFileWriter()
{
    if (m_state == State::Finished)
        return;
    m_shared->cancelled = true;
    if (m_tail.isFinished()) {
        m_shared->file.discard();
    } else {
        // Jobs are still running: the temporary file goes once they are done, without holding up this thread.
        m_tail.then(QtFuture::Launch::Async, [shared = m_shared](QFuture<void>) { shared->file.discard(); });
    }
}

void BookFileWriter::requireOpen() const
{
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_state != State::Open)
        throw Exception(QStringLiteral("The book file writer for %1 is closed").arg(m_targetPath));
}

QFuture<void> BookFileWriter::enqueue(std::function<void(Shared&)> work)
{
    // Each job takes the one before as its argument, so it runs even after a failure and passes that failure on
    // without touching the file again.
    m_tail = m_tail.then(QtFuture::Launch::Async,
                         [shared = m_shared, work = std::move(work)](QFuture<void> previous) {
                             try {
                                 previous.waitForFinished(); // finished already; rethrows its failure
                                 if (shared->cancelled)
                                     shared->file.discard();
                                 else
                                     work(*shared);
                             } catch (...) {
                                 shared->file.discard();
                                 throw;
                             }
                         });
    return m_tail;
}

void BookFileWriter::dispatchBatch()
{
    if (m_batch.isEmpty())
        return;
    QFuture<void> job = enqueue([batch = std::move(m_batch)](Shared& s) {
        s.out.clear();
        for (const QByteArray& piece : batch)
            s.encryptor.update(piece, s.out);
        s.file.write(s.out.constData(), s.out.size());
    });
    m_inFlight.emplace_back(job, m_batchBytes);
    m_queuedBytes += m_batchBytes;
    m_batch = {};
    m_batchBytes = 0;
}

void BookFileWriter::popFinished()
{
    while (!m_inFlight.empty() && m_inFlight.front().first.isFinished()) {
        QFuture<void> job = m_inFlight.front().first;
        m_queuedBytes -= m_inFlight.front().second;
        m_inFlight.pop_front();
        try {
            job.waitForFinished();
        } catch (...) {
            m_error = std::current_exception();
            m_state = State::Failed;
            throw;
        }
    }
}

QCoro::Task<> BookFileWriter::write(QByteArray bytes)
{
    requireOpen();
    popFinished();
    if (bytes.isEmpty())
        co_return;
    m_bytesIn += bytes.size();
    m_batchBytes += bytes.size();
    m_batch.append(std::move(bytes));
    if (m_batchBytes >= kBatchBytes)
        dispatchBatch();

    while (m_queuedBytes > kMaxQueuedBytes) {
        QFuture<void> oldest = m_inFlight.front().first;
        co_await oldest;
        popFinished();
    }
}

QCoro::Task<> BookFileWriter::finish()
{
    requireOpen();
    m_state = State::Finishing;
    dispatchBatch();
    enqueue([](Shared& s) {
        s.out.clear();
        s.encryptor.finish(s.out);
        s.file.write(s.out.constData(), s.out.size());
        s.file.commit();
    });

    std::exception_ptr error;
    try {
        QFuture<void> last = m_tail;
        co_await last;
    } catch (...) {
        error = std::current_exception();
    }
    m_inFlight.clear();
    m_queuedBytes = 0;
    if (error) {
        m_error = error;
        m_state = State::Failed;
        std::rethrow_exception(error);
    }
    m_state = State::Finished;
}

QCoro::Task<> BookFileWriter::abort()
{
    if (m_state == State::Finished)
        co_return;
    m_shared->cancelled = true;
    m_state = State::Aborted;
    m_batch.clear();
    m_batchBytes = 0;
    try {
        QFuture<void> last = m_tail;
        co_await last;
    } catch (...) {
        // The writer is being thrown away; an earlier failure changes nothing about that.
    }
    m_inFlight.clear();
    m_queuedBytes = 0;
    m_shared->file.discard(); // every job is done, so this thread may touch the file
}

QCoro::Task<qint64> streamReplyInto(QNetworkReply& reply, BookFileWriter& writer)
{
    qint64 total = 0;
    for (;;) {
        if (reply.bytesAvailable() > 0) {
            QByteArray piece = reply.readAll();
            total += piece.size();
            co_await writer.write(std::move(piece));
            continue;
        }
        if (reply.isFinished())
            break;
        // Resumes on new data, on an error and when the reply finishes.
        auto device = qCoro(reply);
        co_await device.waitForReadyRead(-1);
    }
    co_return total;
}

} // namespace lorevane::store
