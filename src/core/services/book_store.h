// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"

#include "core/store/book_keys.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

namespace lorevane {

class AppDirectories;
class LibraryApi;
class SecureStore;

// The reader's books on this computer: each one encrypted in the documents directory (store::bookFilePath) with
// its index beside it, under a key and IV kept in the secure store. Making an instance does no input or output.
class BookStore {
public:
    BookStore(SecureStore& storage, AppDirectories& directories);
    ~BookStore();
    BookStore(const BookStore&) = delete;
    BookStore& operator=(const BookStore&) = delete;

    // True when the book's key and IV are stored and its encrypted file exists (all three asked, in this order).
    QCoro::Task<bool> isBookDownloaded(QString contentCode);
    // Downloads the book through the library's content request and stores it encrypted under a new key and IV,
    // unless it is present already. The reader's identity is put on the API client before anything is written.
    // The body streams through the cipher into a temporary file that replaces the book file atomically at the
    // end; an old book file is removed before the new key pair is written, so no old file ever sits under a new
    // key. cancelled, when given, is asked between pieces; answering true aborts the download. A book that
    // would not leave the free-space margin on the disk (by its declared length, or as it grows) is refused
    // with FileSystemException. The book's index is then kept beside it (store::bookIndexPath), so that
    // opening it makes no pass over the file. api must outlive the call.
    QCoro::Task<> downloadAndEncryptPdf(LibraryApi& api, QString readToken, QString contentCode,
                                        std::function<bool()> cancelled = {});
    // Keeps the index of a stored book that has none (one stored by an earlier version), off the UI thread, so
    // that even its first opening makes no pass over the file. Nothing happens when the index is there or the
    // book is not stored; fails as decryptPdf does when its keys are missing, and with the pass's errors.
    QCoro::Task<> keepIndexIfMissing(QString contentCode);
    // The book's PDF bytes, decrypted in memory off the UI thread; nothing is written in clear. Fails with
    // Exception("Encryption keys not found for file: " + code) when the key or IV is missing.
    QCoro::Task<QByteArray> decryptPdf(QString contentCode);
    // The same book for the viewer, as a read-only random-access device (store::BookFileDevice) that decrypts
    // only what is read: the book is never whole in memory. Checked and indexed off the UI thread (the index
    // kept beside the book is taken when it is this file's); fails as decryptPdf does.
    QCoro::Task<std::unique_ptr<QIODevice>> openPdf(QString contentCode);

private:
    // The book's stored key and IV, and its file's path; fails as decryptPdf does when either is missing.
    QCoro::Task<std::pair<QString, store::BookKeys>> bookFileAndKeys(QString contentCode);

    SecureStore& m_storage;
    AppDirectories& m_directories;
    // Ends on destruction: a call still waiting on the store then fails instead of touching a dead store.
    LifetimeGuard m_alive;
};

} // namespace lorevane
