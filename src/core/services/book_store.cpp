// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/book_store.h"

#include "core/errors.h"
#include "core/pinned_strings.h"
#include "core/ports/app_directories.h"
#include "core/ports/secure_store.h"
#include "core/run_in_background.h"
#include "core/services/library_api.h"
#include "core/store/atomic_file.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_file_writer.h"
#include "core/store/store_layout.h"

#include <QFile>

namespace lorevane {

namespace {

// How often a growing book is checked against the disk's free space.
constexpr qint64 kRoomCheckBytes = qint64(32) << 20;

} // namespace

BookStore::BookStore(SecureStore& storage, AppDirectories& directories)
    : m_storage(storage)
    , m_directories(directories)
{
}

BookStore::~BookStore() = default;

QCoro::Task<bool> BookStore::isBookDownloaded(QString contentCode)
{
    const Lifetime alive = m_alive.lifetime();
    const bool hasKey = co_await m_storage.containsKey(store::encryptKeyKey(contentCode));
    if (!alive)
        throw Exception(pinned::error::kBookServiceGone);
    const bool hasIv = co_await m_storage.containsKey(store::encryptIvKey(contentCode));
    if (!alive)
        throw Exception(pinned::error::kBookServiceGone);
    const bool hasFile = QFile::exists(store::bookFilePath(m_directories.documentsDirectory(), contentCode));
    co_return (hasKey && hasIv && hasFile);
}

QCoro::Task<> BookStore::downloadAndEncryptPdf(LibraryApi& api, QString readToken, QString contentCode,
                                               std::function<bool()> cancelled)
{
    const Lifetime alive = m_alive.lifetime();
    auto requireAlive = [&alive] {
        if (!alive)
            throw Exception(pinned::error::kBookServiceGone);
    };
    if (co_await isBookDownloaded(contentCode))
        co_return;
    requireAlive();
    co_await api.setAuthToken();
    requireAlive();

    // A disk without even the margin free gets no new keys and no request.
    const QString documents = m_directories.documentsDirectory();
    AppDirectories* directories = &m_directories;
    store::requireRoom(documents, 0, directories->availableBytes(documents));

    // The path is checked, and an old file removed, before a new key pair is written: a crash after the
    // write must not leave an old file that would count as downloaded under keys that do not open it.
    // The deletion is synced to disk first, or a power loss could bring the old file back under the new keys.
    const QString target = store::bookFilePath(documents, contentCode);
    const QString indexPath = store::bookIndexPath(documents, contentCode);
    if (QFile::exists(target)) {
        // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
        QCoro::Task<> removing = runInBackground([target] { store::removeFileDurably(target); });
        co_await std::move(removing);
        requireAlive();
    }
    // The old book's index could not pass for the new one's (other keys); it goes so as not to linger.
    QFile::remove(indexPath);

    const store::BookKeys keys = store::BookKeys::generate();
    co_await m_storage.write(store::encryptKeyKey(contentCode), keys.keyBase64());
    requireAlive();
    co_await m_storage.write(store::encryptIvKey(contentCode), keys.ivBase64());
    requireAlive();

    auto writer = std::make_shared<store::BookFileWriter>(target, keys);
    std::exception_ptr failure;
    try {
        // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
        // The declared length is checked against the disk before any byte is stored; a body without one (or
        // longer than it said) is checked again as it grows.
        auto received = std::make_shared<qint64>(0);
        http::StreamStart start = [documents, directories](qint64 declared) {
            if (declared >= 0)
                store::requireRoom(documents, store::storedSizeBound(declared),
                                   directories->availableBytes(documents));
        };
        http::ChunkSink sink = [writer, cancelled, received, documents,
                                directories](QByteArray chunk) -> QCoro::Task<> {
            if (cancelled && cancelled())
                throw Exception(pinned::error::kDownloadCancelled);
            const qint64 before = *received;
            *received += chunk.size();
            if (before / kRoomCheckBytes != *received / kRoomCheckBytes)
                store::requireRoom(documents, store::storedSizeBound(kRoomCheckBytes),
                                   directories->availableBytes(documents));
            co_await writer->write(std::move(chunk));
        };
        co_await api.requestContent(readToken, std::move(sink), std::move(start));
        if (cancelled && cancelled())
            throw Exception(pinned::error::kDownloadCancelled);
        co_await writer->finish();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await writer->abort();
        std::rethrow_exception(failure);
    }
    // The index is kept now, while the file is still in the page cache, so that even the first opening of a big
    // book skips the pass over it. Without it that opening makes it, so a failure here loses nothing.
    QCoro::Task<> indexing = runInBackground([target, keys, indexPath] {
        try {
            store::keepBookFileIndex(target, keys, indexPath);
        } catch (const Error&) {
        }
    });
    co_await std::move(indexing);
}

QCoro::Task<std::pair<QString, store::BookKeys>> BookStore::bookFileAndKeys(QString contentCode)
{
    const Lifetime alive = m_alive.lifetime();
    const std::optional<QString> key = co_await m_storage.read(store::encryptKeyKey(contentCode));
    if (!alive)
        throw Exception(pinned::error::kBookServiceGone);
    const std::optional<QString> iv = co_await m_storage.read(store::encryptIvKey(contentCode));
    if (!alive)
        throw Exception(pinned::error::kBookServiceGone);
    if (!key || !iv)
        throw Exception(pinned::error::kKeysNotFound + contentCode);
    const QString path = store::bookFilePath(m_directories.documentsDirectory(), contentCode);
    // Keys that are not Base64 fail here, before the file is touched.
    co_return std::pair{path, store::BookKeys::fromBase64(*key, *iv)};
}

QCoro::Task<> BookStore::keepIndexIfMissing(QString contentCode)
{
    const QString documents = m_directories.documentsDirectory();
    QString indexPath = store::bookIndexPath(documents, contentCode);
    if (QFile::exists(indexPath) || !QFile::exists(store::bookFilePath(documents, contentCode)))
        co_return;
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(std::move(contentCode));
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QCoro::Task<> indexing = runInBackground([book = std::move(book), indexPath = std::move(indexPath)] {
        store::keepBookFileIndex(book.first, book.second, indexPath);
    });
    co_await std::move(indexing);
}

QCoro::Task<QByteArray> BookStore::decryptPdf(QString contentCode)
{
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(std::move(contentCode));
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QCoro::Task<QByteArray> decryption =
        store::decryptBookFile(std::move(book.first), std::move(book.second));
    co_return co_await std::move(decryption);
}

QCoro::Task<std::unique_ptr<QIODevice>> BookStore::openPdf(QString contentCode)
{
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(contentCode);
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QString indexPath = store::bookIndexPath(m_directories.documentsDirectory(), contentCode);
    QCoro::Task<std::unique_ptr<store::BookFileDevice>> opening =
        store::BookFileDevice::openFile(std::move(book.first), std::move(book.second), std::move(indexPath));
    std::unique_ptr<store::BookFileDevice> device = co_await std::move(opening);
    co_return std::unique_ptr<QIODevice>(std::move(device));
}

} // namespace lorevane
