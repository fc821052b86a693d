// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"

#include "core/async_mutex.h"
#include "core/config.h"
#include "core/http/api_client.h"
#include "core/services/book_sync.h"

#include <QSet>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace lorevane {

class AppDirectories;
class BookService;
class Preferences;
class SecureStore;

// What all managers of one process share so that only one of them writes the book store at a time: a run holds
// the lock for its whole length, and clearAllBooks takes it too. A clear also bumps the generation, which tells a
// run in progress to stop, and removes every book that run touched, so nothing of the cleared books survives.
struct BookStoreCoordinator {
    AsyncMutex writer;
    quint64 generation = 0;
    QSet<QString> touchedByRun; // content codes a run has started to store, until its list is written
    // Set by the run in progress: aborts its requests, so a clear never waits behind a stalled download.
    std::function<void()> abortRun;
};

// Keeps the local book store in step with the reader's loans: one synchronisation run fetches the borrow list,
// removes the books no longer borrowed, downloads and encrypts the new ones with their covers, and rewrites the
// downloaded-books list. Failures inside a run are logged, never thrown.
class BookDownloadManager : public BookSync {
public:
    // clientOptions: for the manager's own HTTP client (tests shorten its inactivity limit).
    BookDownloadManager(const Config& config, SecureStore& storage, Preferences& preferences,
                        AppDirectories& directories, std::shared_ptr<BookStoreCoordinator> coordinator,
                        http::ClientOptions clientOptions = {});
    ~BookDownloadManager() override;

    QCoro::Task<> startInitialDownload() override;
    QCoro::Task<QList<BorrowItem>> getDownloadedBooks() override;
    QCoro::Task<std::optional<QString>> getLocalCoverFile(QString contentCode) override;
    QCoro::Task<bool> clearAllBooks() override;
    void setRunEvents(RunEvents events) override { m_events = std::move(events); }
    QCoro::Task<QStringList> removeEndedLoans(std::function<bool(const BorrowItem&)> ended) override;
    // What a run measures loans by: a listed loan whose end has passed is not downloaded, and a stored copy of
    // it goes as a returned book's does. Without a clock every listed loan is downloaded.
    void setLoanClock(LoanClock now, QTimeZone libraryZone)
    {
        m_loanClock = std::move(now);
        m_libraryZone = std::move(libraryZone);
    }

    bool isDownloading() const { return m_isDownloading; }
    BookService& bookService() { return *m_bookService; }

private:
    QCoro::Task<bool> isLoggedIn();
    QString storageDirectory();
    QCoro::Task<> downloadCoverImage(QString coverUrl, QString contentCode);
    // True when every piece of every book went.
    QCoro::Task<bool> removeOldBooks(QStringList contentCodes);
    // Content codes whose book or cover file lies in the store although neither the list nor the loans name
    // them: a run killed between storing a book and writing the list leaves such files behind.
    QStringList unlistedStoredBooks(const QSet<QString>& known);
    QCoro::Task<> run();
    // The books a run stores are the signed-in reader's: recorded when the store names nobody yet.
    QCoro::Task<> recordOwnerIfUnknown();

    std::unique_ptr<BookService> m_bookService;
    SecureStore& m_storage;
    Preferences& m_preferences;
    AppDirectories& m_directories;
    std::shared_ptr<BookStoreCoordinator> m_coordinator;
    const QString m_downloadedBooksKey;
    bool m_isDownloading = false;
    RunEvents m_events;
    LoanClock m_loanClock;
    QTimeZone m_libraryZone;
    LifetimeGuard m_alive; // last: ends before any other member goes
};

} // namespace lorevane
