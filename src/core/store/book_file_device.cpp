// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_file_device.h"

#include "core/errors.h"
#include "core/run_in_background.h"
#include "core/store/book_cipher.h"
#include "core/store/positional_file.h"

#include <algorithm>
#include <cstring>

namespace lorevane::store {

namespace {

// P bytes decoded at a time: at least one index step, so that small reads nearby are served from the window;
// at most this much, so that a large read streams through a small buffer.
constexpr qint64 kMaxPiece = 256 * 1024;

} // namespace

struct BookFileDevice::Opened {
    std::unique_ptr<PositionalFile> file;
    BookKeys keys;
    BookFileIndex index;
    bool indexWasKept = false;
};

BookFileDevice::Opened BookFileDevice::openBlocking(const QString& path, const BookKeys& keys,
                                                    qint64 indexStep, const QString& indexPath)
{
    auto file = std::make_unique<PositionalFile>(path);
    if (!indexPath.isEmpty()) {
        // The last block is checked either way, so a damaged file fails as it does without a kept index.
        const qint64 plainSize = BookFileIndex::plainSizeOf(*file, keys);
        std::optional<BookFileIndex> kept = BookFileIndex::load(indexPath, keys, file->size(), indexStep);
        if (kept && kept->plainSize() == plainSize)
            return Opened{std::move(file), keys, std::move(*kept), true};
    }
    BookFileIndex index = BookFileIndex::build(*file, keys, nullptr, indexStep);
    if (!indexPath.isEmpty()) {
        try {
            index.save(indexPath, keys, file->size());
        } catch (const Error&) {
            // Only the next opening is slower: it passes over the file again.
        }
    }
    return Opened{std::move(file), keys, std::move(index), false};
}

QCoro::Task<std::unique_ptr<BookFileDevice>> BookFileDevice::openFile(QString path, BookKeys keys,
                                                                      QString indexPath)
{
    QCoro::Task<Opened> opening =
        runInBackground([path = std::move(path), keys = std::move(keys), indexPath = std::move(indexPath)] {
            return openBlocking(path, keys, BookFileIndex::kStep, indexPath);
        });
    Opened opened = co_await std::move(opening);
    // Made here rather than on the worker: the device belongs to the thread that awaited it.
    co_return std::unique_ptr<BookFileDevice>(new BookFileDevice(std::move(opened)));
}

std::unique_ptr<BookFileDevice> BookFileDevice::openFileBlocking(const QString& path, const BookKeys& keys,
                                                                 qint64 indexStep, const QString& indexPath)
{
    return std::unique_ptr<BookFileDevice>(
        new BookFileDevice(openBlocking(path, keys, indexStep, indexPath)));
}

BookFileDevice::BookFileDevice(Opened opened)
    : m_file(std::move(opened.file))
    , m_keys(std::move(opened.keys))
    , m_index(std::move(opened.index))
    , m_indexWasKept(opened.indexWasKept)
{
    // Unbuffered: QIODevice's own read-ahead would keep book bytes that nothing wipes.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

BookFileDevice::~BookFileDevice() { wipe(); }

void BookFileDevice::close()
{
    wipe();
    QIODevice::close();
}

void BookFileDevice::wipe()
{
    const std::lock_guard lock(m_mutex);
    wipeBuffer(m_window);
    wipeBuffer(m_plain);
    for (Piece& piece : m_recent)
        wipeBuffer(piece.bytes);
    m_recent.clear();
    m_recentBytes = 0;
    m_keystream.reset();
    m_decoder = Utf8LowByteDecoder();
    m_positioned = false;
}

qint64 BookFileDevice::writeData(const char*, qint64) { return -1; }

void BookFileDevice::keepWindow()
{
    if (m_window.isEmpty())
        return;
    if (!m_positioned || m_window.size() > kRecentBytes / 4) {
        wipeBuffer(m_window);
        m_window.clear();
        return;
    }
    m_recentBytes += m_window.size();
    m_recent.push_back({m_bookAt - m_window.size(), std::exchange(m_window, QByteArray())});
    while (m_recentBytes > kRecentBytes) {
        m_recentBytes -= m_recent.front().bytes.size();
        wipeBuffer(m_recent.front().bytes);
        m_recent.erase(m_recent.begin());
    }
}

qint64 BookFileDevice::copyFromRecent(qint64 at, char* data, qint64 length) const
{
    for (auto piece = m_recent.rbegin(); piece != m_recent.rend(); ++piece) {
        const qint64 end = piece->bookStart + piece->bytes.size();
        if (at >= piece->bookStart && at < end) {
            const qint64 n = std::min(length, end - at);
            std::memcpy(data, piece->bytes.constData() + (at - piece->bookStart), size_t(n));
            return n;
        }
    }
    return 0;
}

void BookFileDevice::restartAt(const BookFileIndex::Entry& entry)
{
    keepWindow(); // where the cursor was: kept before it moves
    m_keystream = std::make_unique<BookKeystream>(m_keys, entry.plainOffset);
    m_decoder = Utf8LowByteDecoder();
    m_plainAt = entry.plainOffset;
    m_bookAt = entry.bookOffset;
    m_positioned = true;
}

bool BookFileDevice::advance(qint64 wanted)
{
    const qint64 plainSize = m_index.plainSize();
    if (m_plainAt >= plainSize)
        return false;
    // Each book byte takes at least one P byte, so `wanted` book bytes need at least as many P bytes.
    const qint64 n = std::min(plainSize - m_plainAt,
                              std::clamp(wanted, m_index.step(), std::max(m_index.step(), kMaxPiece)));
    resizeWiping(m_plain, n);
    m_file->readAt(m_plainAt, m_plain.data(), n);
    m_keystream->apply(m_plain.data(), n);
    keepWindow();
    resizeWiping(m_window, Utf8LowByteDecoder::maxOutput(n) + 1);
    qsizetype out = m_decoder.decode(m_plain.constData(), n, m_window.data());
    m_plainAt += n;
    if (m_plainAt == plainSize)
        out += m_decoder.finish(m_window.data() + out);
    m_window.resize(out);
    m_bookAt += out;
    return true;
}

qint64 BookFileDevice::readData(char* data, qint64 maxSize)
{
    const std::lock_guard lock(m_mutex);
    const qint64 start = pos();
    const qint64 length = std::min(maxSize, m_index.bookSize() - start);
    if (length <= 0)
        return 0;
    qint64 copied = 0;
    try {
        while (copied < length) {
            const qint64 at = start + copied;
            const qint64 windowStart = m_bookAt - m_window.size();
            if (m_positioned && at >= windowStart && at < m_bookAt) {
                const qint64 n = std::min(length - copied, m_bookAt - at);
                std::memcpy(data + copied, m_window.constData() + (at - windowStart), size_t(n));
                copied += n;
                continue;
            }
            if (const qint64 n = copyFromRecent(at, data + copied, length - copied); n > 0) {
                copied += n;
                continue;
            }
            // Going on from the cursor, unless the read lies behind it or an entry lies between them.
            const BookFileIndex::Entry entry = m_index.entryFor(at);
            if (!m_positioned || at < windowStart || entry.bookOffset > m_bookAt)
                restartAt(entry);
            if (!advance(length - copied + (at - m_bookAt)))
                break;
        }
    } catch (const std::exception& e) {
        // The file went bad under an open book (cut short, a disk error): this read fails, the next tries
        // again from an index entry.
        m_positioned = false;
        setErrorString(QString::fromUtf8(e.what()));
        return copied > 0 ? copied : -1;
    }
    return copied;
}

} // namespace lorevane::store
