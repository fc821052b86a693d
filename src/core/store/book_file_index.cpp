// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_file_index.h"

#include "core/pinned_strings.h"

#include "core/store/atomic_file.h"
#include "core/store/book_cipher.h"
#include "core/store/byte_text_codec.h"
#include "core/store/positional_file.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>

#include <openssl/crypto.h>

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

// The kept index: magic, a fresh IV, the body under AES-256-CTR, then HMAC-SHA256 over all that goes before it.
// The body is little-endian 64-bit numbers: the book file's size, P's size, the book's size, the step, the number
// of entries, then each entry's book and P offsets.
constexpr char kIndexMagic[8] = {'L', 'V', 'B', 'K', 'I', 'D', 'X', '1'};
constexpr qint64 kIndexIvSize = BookKeys::kIvSize;
constexpr qint64 kIndexHeaderBytes = 5 * 8;
constexpr qint64 kEntryBytes = 2 * 8;
constexpr qint64 kMacSize = 32;
constexpr qint64 kIndexPrefix = qint64(sizeof kIndexMagic) + kIndexIvSize;

// Qt's HMAC rather than OpenSSL's: this runs on pool threads, where OpenSSL's would leave state of its own that
// is freed only when the thread ends.
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key.toByteArray());
    mac.addData(data.data(), data.size());
    return mac.result();
}

// A key of its own for each use, from the book's key and IV: the book's keystream is never used twice.
QByteArray derivedKey(const BookKeys& keys, QByteArrayView label)
{
    return hmacSha256(keys.key(), label.toByteArray() + keys.iv());
}

void putNumber(QByteArray& out, qint64 value)
{
    char bytes[8];
    qToLittleEndian<qint64>(value, bytes);
    out.append(bytes, 8);
}

qint64 numberAt(const char* data) { return qFromLittleEndian<qint64>(data); }

} // namespace

void BookFileIndex::save(const QString& indexPath, const BookKeys& keys, qint64 fileSize) const
{
    QByteArray body;
    body.reserve(kIndexHeaderBytes + kEntryBytes * qint64(m_entries.size()));
    for (qint64 field : {fileSize, m_plainSize, m_bookSize, m_step, qint64(m_entries.size())})
        putNumber(body, field);
    for (const Entry& entry : m_entries) {
        putNumber(body, entry.bookOffset);
        putNumber(body, entry.plainOffset);
    }
    // From the system's cryptographic generator (getrandom): OpenSSL's would set up a generator of its own in
    // this pool thread that is never freed.
    quint32 ivWords[kIndexIvSize / 4];
    QRandomGenerator::system()->fillRange(ivWords);
    const QByteArray iv(reinterpret_cast<const char*>(ivWords), kIndexIvSize);
    QByteArray encryptionKey = derivedKey(keys, pinned::files::kIndexEncryptionLabel);
    QByteArray macKey = derivedKey(keys, pinned::files::kIndexAuthenticationLabel);
    BookKeystream(BookKeys::fromBytes(encryptionKey, iv), 0).apply(body.data(), body.size());
    QByteArray file = QByteArray(kIndexMagic, sizeof kIndexMagic) + iv + body;
    file += hmacSha256(macKey, file);
    wipeBuffer(encryptionKey);
    wipeBuffer(macKey);
    writeFileAtomically(indexPath, file);
}

std::optional<BookFileIndex> BookFileIndex::load(const QString& indexPath, const BookKeys& keys,
                                                 qint64 fileSize, qint64 step)
{
    if (step <= kMaxContinuations)
        return std::nullopt;
    QFile in(indexPath);
    // The most an index of this book can take: entries are at least step - 3 bytes of P apart.
    const qint64 mostEntries = fileSize / (step - kMaxContinuations) + 2;
    const qint64 longest = kIndexPrefix + kIndexHeaderBytes + kEntryBytes * mostEntries + kMacSize;
    if (!in.open(QIODevice::ReadOnly) || in.size() > longest)
        return std::nullopt;
    QByteArray file = in.readAll();
    const qint64 bodySize = file.size() - kIndexPrefix - kMacSize;
    if (in.error() != QFileDevice::NoError || bodySize < kIndexHeaderBytes ||
        (bodySize - kIndexHeaderBytes) % kEntryBytes != 0 ||
        !file.startsWith(QByteArrayView(kIndexMagic, sizeof kIndexMagic)))
        return std::nullopt;

    QByteArray macKey = derivedKey(keys, pinned::files::kIndexAuthenticationLabel);
    const QByteArray expected = hmacSha256(macKey, QByteArrayView(file).first(file.size() - kMacSize));
    wipeBuffer(macKey);
    if (CRYPTO_memcmp(expected.constData(), file.constData() + file.size() - kMacSize, kMacSize) != 0)
        return std::nullopt;
    QByteArray encryptionKey = derivedKey(keys, pinned::files::kIndexEncryptionLabel);
    const BookKeys bodyKeys = BookKeys::fromBytes(encryptionKey, file.mid(sizeof kIndexMagic, kIndexIvSize));
    wipeBuffer(encryptionKey);
    char* body = file.data() + kIndexPrefix;
    BookKeystream(bodyKeys, 0).apply(body, bodySize);

    BookFileIndex index;
    const qint64 storedFileSize = numberAt(body);
    index.m_plainSize = numberAt(body + 8);
    index.m_bookSize = numberAt(body + 16);
    index.m_step = numberAt(body + 24);
    const qint64 count = numberAt(body + 32);
    // Authentic, so written for these keys by this program; the checks below still keep a reader safe from the
    // fault of some earlier version.
    if (storedFileSize != fileSize || count < 1 || count != (bodySize - kIndexHeaderBytes) / kEntryBytes ||
        index.m_step != step || index.m_plainSize < 0 || index.m_plainSize > fileSize || index.m_bookSize < 0)
        return std::nullopt;
    index.m_entries.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const char* at = body + kIndexHeaderBytes + kEntryBytes * i;
        const Entry entry{numberAt(at), numberAt(at + 8)};
        const bool ordered = index.m_entries.empty()
                                 ? entry.bookOffset == 0 && entry.plainOffset == 0
                                 : entry.bookOffset >= index.m_entries.back().bookOffset &&
                                       entry.plainOffset > index.m_entries.back().plainOffset;
        if (!ordered || entry.bookOffset > index.m_bookSize || entry.plainOffset > index.m_plainSize)
            return std::nullopt;
        index.m_entries.push_back(entry);
    }
    return index;
}

qint64 BookFileIndex::plainSizeOf(const PositionalFile& file, const BookKeys& keys)
{
    const qint64 fileSize = file.size();
    QByteArray lastBlock;
    if (fileSize > 0 && fileSize % kBlock == 0) {
        lastBlock.resize(kBlock);
        file.readAt(fileSize - kBlock, lastBlock.data(), kBlock);
        BookKeystream(keys, fileSize - kBlock).apply(lastBlock.data(), kBlock);
    }
    try {
        const qint64 size = unpaddedSize(fileSize, lastBlock);
        wipeBuffer(lastBlock);
        return size;
    } catch (...) {
        wipeBuffer(lastBlock);
        throw;
    }
}

BookFileIndex BookFileIndex::build(const PositionalFile& file, const BookKeys& keys, QThreadPool* pool,
                                   qint64 step)
{
    // Entries more than three bytes apart, so that each stretch between them is decoded on its own.
    Q_ASSERT(step > kMaxContinuations);
    BookFileIndex index;
    index.m_step = step;
    const qint64 chunkSize = kStepsPerChunk * step;
    index.m_plainSize = plainSizeOf(file, keys);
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

void keepBookFileIndex(const QString& bookPath, const BookKeys& keys, const QString& indexPath)
{
    const PositionalFile file(bookPath);
    BookFileIndex::build(file, keys).save(indexPath, keys, file.size());
}

} // namespace lorevane::store
