// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/models/borrow_response.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lorevane {

// What a run tells while it goes: the book it starts to fetch (the current'th of those it has to fetch), each
// book it stored (now on the list) and each that failed. Called on the manager's thread; any may be empty.
struct RunEvents {
    std::function<void(int current, int total)> fetching;
    std::function<void(const BorrowItem& book)> stored;
    std::function<void(const BorrowItem& book)> failed;
};

// What screens need of a synchronisation manager (BookDownloadManager): start a run, list and clear the store.
// Screens own their manager and make it through a factory, so tests can hand in a fake.
class BookSync {
public:
    virtual ~BookSync() = default;
    // Where this manager's runs report; a manager that reports nothing may ignore it.
    virtual void setRunEvents(RunEvents events) { (void)events; }
    // One synchronisation run; returns at once when this manager's run is in progress or nobody is signed in.
    // Failures inside the run are logged, never thrown.
    virtual QCoro::Task<> startInitialDownload() = 0;
    // The downloaded-books list: empty when absent, while a sign-out is pending, and when neither a reader is
    // signed in nor the books' reader recorded (a sign-in that expired keeps them). Fails when the stored list does not parse.
    virtual QCoro::Task<QList<BorrowItem>> getDownloadedBooks() = 0;
    // The cover file's path when it exists.
    virtual QCoro::Task<std::optional<QString>> getLocalCoverFile(QString contentCode) = 0;
    // Deletes every listed book (file, cover, key, IV, position) and then the list itself; true when every
    // piece went (a removal that failed is logged, and the rest still goes).
    virtual QCoro::Task<bool> clearAllBooks() = 0;
    // Removes the listed books whose loan has ended (ended answers per record, asked in turn with the runs, so
    // a record a run has just renewed is judged as renewed): off the list first, then file, index, cover, keys,
    // position, as a run removes a returned book. The codes removed.
    virtual QCoro::Task<QStringList> removeEndedLoans(std::function<bool(const BorrowItem&)> ended) = 0;
};

// The moment loans are measured by; a manager without one downloads every listed loan.
using LoanClock = std::function<QDateTime()>;

using BookSyncFactory = std::function<std::unique_ptr<BookSync>()>;

// Opens a stored book for the PDF engine: its PDF bytes as a read-only, random-access device, open for reading,
// that decrypts what is read as it is read; fails with the store's errors ("Exception: Encryption keys not found
// for file: " + code, file-system and decryption errors).
using BookOpener = std::function<QCoro::Task<std::unique_ptr<QIODevice>>(QString contentCode)>;

} // namespace lorevane
