#include "core/store/book_file_index.h"

#include "core/store/book_cipher.h"
#include "core/store/byte_text_codec.h"
#include "core/store/positional_file.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>

namespace lorevane::store {

namespace {

constexpr qint64 kBlock = 16;
// Index steps per piece of work: big enough that handing pieces out costs nothing, small enough (1 MiB) to stay
// in the caches and to share a book of a few MiB between two threads.
constexpr qint64 kStepsPerChunk = 64;
// A character's UTF-8 form takes at most this many continuation bytes.
constexpr qint64 kMaxContinuations = 3;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// P decrypted from `from` on, for the questions a chunk asks about it.
struct PlainView {
    const char* data;
    qint64 from; // P offset of data[0]
    qint64 plainSize;

    char at(qint64 offset) const { return data[offset - from]; }

    // Decoding may start afresh at offset without changing the book: the full decoder either is between
    // characters there, or it ends the character in progress with one replacement right there (as finish()
    // does) and takes the byte as a new start. That holds before any byte that is not a continuation byte,
    // and after three continuation bytes in a row, which end every character.
    bool isStart(qint64 offset) const
    {
        if (offset == 0 || offset == plainSize || !isContinuation(at(offset)))
            return true;
        for (qint64 back = 1; back <= kMaxContinuations && offset - back >= 0; ++back)
            if (!isContinuation(at(offset - back)))
                return false;
        return true;
    }

    // The first start at or after offset: never more than three bytes on.
    qint64 startFrom(qint64 offset) const
    {
        while (!isStart(offset))
            ++offset;
        return offset;
    }
};

struct ChunkResult {
    std::vector<BookFileIndex::Entry> entries; // book offsets counted from the chunk's first entry
    qint64 bookBytes = 0;
};

// The entries and book length of P's chunk [begin, end). The chunk owns the stretch from the first start at or
// after begin to the first start at or after end, so that chunks meet without a gap or an overlap.
void indexChunk(const PositionalFile& file, const BookKeys& keys, qint64 plainSize, qint64 stepSize,
                qint64 begin, qint64 end, QByteArray& plain, QByteArray& decoded, ChunkResult& result)
{
    const qint64 from = std::max<qint64>(0, begin - kMaxContinuations);
    const qint64 to = std::min(plainSize, end + kMaxContinuations + 1);
    resizeWiping(plain, to - from);
    file.readAt(from, plain.data(), to - from);
    BookKeystream(keys, from).apply(plain.data(), to - from);
    const PlainView view{plain.constData(), from, plainSize};

    const qint64 last = view.startFrom(end);
    qint64 at = view.startFrom(begin);
    qint64 book = 0;
    for (qint64 step = begin + stepSize; at < last; step += stepSize) {
        const qint64 next = step < end ? std::min(view.startFrom(step), last) : last;
        // A fresh decoder per stretch, ended with finish(): what it gives is exactly that stretch of the book.
        Utf8LowByteDecoder decoder;
        resizeWiping(decoded, Utf8LowByteDecoder::maxOutput(next - at) + 1);
        qsizetype n = decoder.decode(view.data + (at - from), next - at, decoded.data());
        n += decoder.finish(decoded.data() + n);
        result.entries.push_back({book, at});
        book += n;
        at = next;
    }
    result.bookBytes = book;
}

} // namespace

BookFileIndex BookFileIndex::build(const PositionalFile& file, const BookKeys& keys, QThreadPool* pool,
                                   qint64 step)
{
    // Entries more than three bytes apart, so that each stretch between them is decoded on its own.
    Q_ASSERT(step > kMaxContinuations);
    BookFileIndex index;
    index.m_step = step;
    const qint64 chunkSize = kStepsPerChunk * step;
    const qint64 fileSize = file.size();
    {
        QByteArray lastBlock;
        if (fileSize > 0 && fileSize % kBlock == 0) {
            lastBlock.resize(kBlock);
            file.readAt(fileSize - kBlock, lastBlock.data(), kBlock);
            BookKeystream(keys, fileSize - kBlock).apply(lastBlock.data(), kBlock);
        }
        try {
            index.m_plainSize = unpaddedSize(fileSize, lastBlock);
        } catch (...) {
            wipeBuffer(lastBlock);
            throw;
        }
        wipeBuffer(lastBlock);
    }
    const qint64 plainSize = index.m_plainSize;
    const qint64 chunks = (plainSize + chunkSize - 1) / chunkSize;
    std::vector<ChunkResult> results(size_t(chunks), ChunkResult{});

    // Each worker takes the next chunk until none is left, with buffers of its own that it wipes when done.
    std::atomic<qint64> nextChunk{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&](int&) {
        QByteArray plain;
        QByteArray decoded;
        try {
            for (qint64 c = nextChunk++; c < chunks && !failed; c = nextChunk++)
                indexChunk(file, keys, plainSize, step, c * chunkSize,
                           std::min(plainSize, (c + 1) * chunkSize), plain, decoded, results[size_t(c)]);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
        wipeBuffer(plain);
        wipeBuffer(decoded);
    };
    // On the global pool one core is left to the UI thread, which shows the progress meanwhile: on a two-core
    // machine the pass runs on the calling thread alone and still ends well before a plain decryption of the
    // file would. A pool given is used whole.
    QThreadPool* threads = pool ? pool : QThreadPool::globalInstance();
    const int cores =
        pool ? pool->maxThreadCount() : std::min(threads->maxThreadCount(), QThread::idealThreadCount() - 1);
    const int workers = int(std::clamp<qint64>(cores, 1, std::max<qint64>(1, chunks)));
    std::vector<int> workerIds(static_cast<size_t>(workers));
    std::iota(workerIds.begin(), workerIds.end(), 0);
    if (workers == 1)
        work(workerIds.front());
    else
        // The calling thread runs workers too, so this never waits for a pool that is busy.
        QtConcurrent::blockingMap(threads, workerIds, work);
    if (failure)
        std::rethrow_exception(failure);

    qint64 book = 0;
    index.m_entries.reserve(size_t(plainSize / step + 1));
    for (const ChunkResult& chunk : results) {
        for (const Entry& entry : chunk.entries)
            index.m_entries.push_back({book + entry.bookOffset, entry.plainOffset});
        book += chunk.bookBytes;
    }
    if (index.m_entries.empty())
        index.m_entries.push_back({0, 0});
    index.m_bookSize = book;
    return index;
}

BookFileIndex::Entry BookFileIndex::entryFor(qint64 bookOffset) const
{
    // The first entry past bookOffset, then one back.
    auto after =
        std::upper_bound(m_entries.begin(), m_entries.end(), bookOffset,
                         [](qint64 offset, const Entry& entry) { return offset < entry.bookOffset; });
    return after == m_entries.begin() ? m_entries.front() : *(after - 1);
}

} // namespace lorevane::store
