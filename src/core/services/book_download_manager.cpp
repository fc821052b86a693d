// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/book_download_manager.h"

#include "core/errors.h"
#include "core/loans/loan_terms.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/models/reading_position.h"
#include "core/pinned_strings.h"
#include "core/ports/app_directories.h"
#include "core/ports/preferences.h"
#include "core/ports/secure_store.h"
#include "core/services/book_service.h"
#include "core/services/jwt_service.h"
#include "core/store/atomic_file.h"
#include "core/store/store_layout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

#include <qcoro/qcorotimer.h>

namespace lorevane {

namespace {

void log(const QString& line) { qCDebug(lcSync).noquote() << masking::maskText(line); }

QString describeCurrent() { return describeError(std::current_exception()); }

// The stored list as an ordered map: a later element with the same code replaces the earlier value in place.
QList<QPair<QString, BorrowItem>> readStoredMap(const std::optional<QString>& text)
{
    QList<QPair<QString, BorrowItem>> map;
    if (!text)
        return map;
    for (const BorrowItem& item : borrowItemsFromJsonText(*text)) {
        auto it =
            std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == item.contentCode; });
        if (it != map.end())
            it->second = item;
        else
            map.append({item.contentCode, item});
    }
    return map;
}

// One writer per store across processes too: a hung first instance or two launches at once share the same files
// and keys. The lock names its holder's process, so one left by a crash is taken over at once; it is not taken
// over by age, since a run may rightly hold it for minutes.
// How long a lock file that names no owner is left alone before it counts as a killed writer's.
constexpr qint64 kUnnamedLockAgeMs = 5000;

std::unique_ptr<QLockFile> tryLockStore(const QString& dir)
{
    QDir().mkpath(dir);
    const QString path = dir + pinned::files::kStoreLockFile;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    // A writer killed between making the lock file and naming itself in it leaves a file that names no owner,
    // so no owner check ever clears it; once it has sat there for a while, nobody is about to fill it in.
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo info(path);
    if (lock->error() != QLockFile::LockFailedError || lock->getLockInfo(&pid, &host, &application) ||
        !info.exists() || info.lastModified().msecsTo(QDateTime::currentDateTime()) < kUnnamedLockAgeMs)
        return nullptr;
    lock->removeStaleLockFile();
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QString listText(const QList<QPair<QString, BorrowItem>>& map)
{
    QList<BorrowItem> list;
    for (const auto& entry : map)
        list.append(entry.second);
    return borrowItemsToJsonText(list);
}

void setEntry(QList<QPair<QString, BorrowItem>>& map, const BorrowItem& item)
{
    auto it =
        std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == item.contentCode; });
    if (it != map.end())
        it->second = item;
    else
        map.append({item.contentCode, item});
}

void removeFileIfPresent(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw FileSystemException(pinned::error::kCannotDeleteFile, path);
}

// A book that an earlier version stored under its bare code, where it now has an escaped name, moves to that name,
// so that it is found as downloaded rather than fetched again beside its old file.
void adoptFormerFileNames(const QString& dir, const QString& code)
{
    for (const auto& [former, current] : store::formerFilePaths(dir, code)) {
        if (QFile::exists(former) && !QFile::exists(current) && !QFile::rename(former, current))
            throw FileSystemException(pinned::error::kCannotRenameFile, former);
    }
}

} // namespace

BookDownloadManager::BookDownloadManager(const Config& config, SecureStore& storage, Preferences& preferences,
                                         AppDirectories& directories,
                                         std::shared_ptr<BookStoreCoordinator> coordinator,
                                         http::ClientOptions clientOptions)
    : m_bookService(std::make_unique<BookService>(config, storage, directories, clientOptions))
    , m_storage(storage)
    , m_preferences(preferences)
    , m_directories(directories)
    , m_coordinator(std::move(coordinator))
    , m_downloadedBooksKey(store::downloadedBooksKey())
{
}

BookDownloadManager::~BookDownloadManager() = default;

QCoro::Task<bool> BookDownloadManager::isLoggedIn()
{
    const std::optional<QString> token = co_await m_storage.read(store::authTokenKey());
    co_return (token && !token->isEmpty());
}

QString BookDownloadManager::storageDirectory() { return m_directories.documentsDirectory(); }

QCoro::Task<> BookDownloadManager::startInitialDownload()
{
    if (m_isDownloading)
        co_return;
    m_isDownloading = true; // before any wait: a second call while this one waits is dropped
    const Lifetime alive = m_alive.lifetime();
    try {
        co_await run();
    } catch (...) {
        if (alive)
            log(pinned::log::kDownloadManagerError + describeCurrent());
    }
    if (alive)
        m_isDownloading = false;
}

QCoro::Task<> BookDownloadManager::run()
{
    const Lifetime alive = m_alive.lifetime();
    const auto coordinator = m_coordinator;
    auto requireAlive = [&alive] {
        if (!alive)
            throw Exception(pinned::error::kDownloadManagerGone);
    };

    if (!co_await isLoggedIn())
        co_return;
    requireAlive();

    // One writer at a time over the store; a clear that starts meanwhile ends this run at its next step.
    AsyncMutex::Lock lock = co_await coordinator->writer.lock();
    requireAlive();
    // A sign-out in progress, or one cut short that the next start finishes: the books are on their way out.
    if (m_preferences.getString(store::wipePendingKey())) {
        log(pinned::log::kSignOutPending);
        co_return;
    }
    co_await recordOwnerIfUnknown();
    requireAlive();
    const quint64 generation = coordinator->generation;
    auto requireCurrent = [&] {
        requireAlive();
        if (coordinator->generation != generation)
            throw Exception(pinned::error::kStoreCleared);
    };
    struct TouchedReset {
        std::shared_ptr<BookStoreCoordinator> c;
        bool clear = false;
        ~TouchedReset()
        {
            c->abortRun = nullptr;
            if (clear)
                c->touchedByRun.clear();
        }
    } touched{coordinator};
    BookService* service = m_bookService.get();
    coordinator->abortRun = [service, alive] {
        if (alive)
            service->abortRequests();
    };

    std::unique_ptr<QLockFile> storeLock;
    try {
        storeLock = tryLockStore(storageDirectory());
        if (!storeLock) {
            log(pinned::log::kStoreBusy);
            co_return;
        }
    } catch (const Error&) {
        // No directory to lock: the steps that need it report that.
    }

    // Nothing of this store is being written now: temporary files are what a killed run left. Housekeeping
    // only: a directory that cannot be looked up fails the steps that need it, not this one.
    try {
        const QString dir = storageDirectory();
        store::removeStaleTemporaryFiles(dir);
        store::removeStaleTemporaryFiles(store::coversDirectoryPath(dir));
    } catch (const Error&) {
    }

    // A damaged list must not stop every run: the library's answer rebuilds it, and books on disk that it no
    // longer names are swept below like any unlisted file.
    QList<QPair<QString, BorrowItem>> map;
    try {
        map = readStoredMap(m_preferences.getString(m_downloadedBooksKey));
    } catch (const FormatException&) {
        log(pinned::log::kListDamagedRebuilding + describeCurrent());
    }
    log(pinned::log::kGetBorrowResponse);
    const BorrowResponse response = co_await m_bookService->getBorrowList();
    requireCurrent();
    // A loan the library still lists after its end is as good as returned: not fetched, and a stored copy goes.
    QList<BorrowItem> borrowed;
    const QDateTime loansNow = m_loanClock ? m_loanClock() : QDateTime();
    for (const BorrowItem& item : response.data.borrowList) {
        const auto end =
            loansNow.isValid() ? loans::parseLoanEnd(item.returningDate, m_libraryZone) : std::nullopt;
        if (end && *end <= loansNow)
            log(QString(pinned::log::kLoanEndedNotDownloaded).arg(item.contentCode));
        else
            borrowed.append(item);
    }

    QSet<QString> borrowedCodes;
    for (const BorrowItem& item : borrowed)
        borrowedCodes.insert(item.contentCode);
    QStringList oldBooks;
    QSet<QString> known = borrowedCodes;
    for (const auto& entry : map) {
        known.insert(entry.first);
        if (!borrowedCodes.contains(entry.first))
            oldBooks << entry.first;
    }
    oldBooks << unlistedStoredBooks(known);
    if (!oldBooks.isEmpty()) {
        // Unlisted first, removed second: a run cut short in between leaves unlisted files, which the next run
        // sweeps, and never a listed book without its file or keys.
        map.erase(
            std::remove_if(map.begin(), map.end(), [&](const auto& e) { return oldBooks.contains(e.first); }),
            map.end());
        co_await m_preferences.setString(m_downloadedBooksKey, listText(map));
        requireCurrent();
        co_await removeOldBooks(oldBooks);
        requireCurrent();
    }

    // How many books this run is likely to fetch, for the download indicator: those not listed with their file
    // and cover in place (a listed book whose keys are gone is found below and counted then).
    int toFetch = 0;
    int fetching = 0;
    try {
        const QString dir = storageDirectory();
        for (const BorrowItem& item : borrowed) {
            const QString& code = item.contentCode;
            const bool listed =
                std::any_of(map.cbegin(), map.cend(), [&](const auto& e) { return e.first == code; });
            if (!listed || !QFile::exists(store::bookFilePath(dir, code)) ||
                !QFile::exists(store::coverFilePath(dir, code)))
                ++toFetch;
        }
    } catch (const Error&) {
        // A code that is no file name, or no directory: the loop below reports it per book.
    }
    const RunEvents events = m_events;

    for (const BorrowItem& item : borrowed) {
        const QString& code = item.contentCode;
        try {
            // A code that no file name can safely hold is refused before anything asks for it.
            store::requireStorableCode(code);
            adoptFormerFileNames(storageDirectory(), code);
            const QString coverPath = store::coverFilePath(storageDirectory(), code);
            const bool coverExists = QFile::exists(coverPath);
            const bool downloaded = co_await m_bookService->isBookDownloaded(code);
            requireCurrent();
            log(pinned::log::kCoverExists + QLatin1String(coverExists ? "true" : "false"));
            log(pinned::log::kBookDownloaded + QLatin1String(downloaded ? "true" : "false"));
            if (coverExists && downloaded) {
                setEntry(map, item);
                // A book stored by an earlier version gets its index now rather than at its first opening.
                try {
                    co_await m_bookService->keepIndexIfMissing(code);
                } catch (...) {
                    requireCurrent();
                    log(pinned::log::kIndexingError + code + QStringLiteral(": ") + describeCurrent());
                }
                requireCurrent();
                continue;
            }
            ++fetching;
            if (events.fetching)
                events.fetching(fetching, std::max(toFetch, fetching));
            const QString readToken = co_await m_bookService->getReadToken(code);
            requireCurrent();
            coordinator->touchedByRun.insert(code);
            // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
            std::function<bool()> cancelled = [coordinator, generation, alive] {
                return !alive || coordinator->generation != generation;
            };
            co_await m_bookService->downloadAndEncryptPdf(readToken, code, std::move(cancelled));
            requireCurrent();
            co_await downloadCoverImage(item.cover, code);
            requireCurrent();
            setEntry(map, item);
            // Listed as soon as its file and keys are complete: a run that is cut short (the window closed, the
            // network gone, a kill) keeps every book it finished on the offline shelf.
            co_await m_preferences.setString(m_downloadedBooksKey, listText(map));
            requireCurrent();
            if (events.stored)
                events.stored(item);
        } catch (...) {
            requireCurrent(); // a clear or a destroyed manager ends the run instead of going on
            log(pinned::log::kDownloadError + code + QStringLiteral(": ") + describeCurrent());
            if (events.failed)
                events.failed(item);
        }
    }

    co_await m_preferences.setString(m_downloadedBooksKey, listText(map));
    touched.clear = true;
}

QCoro::Task<> BookDownloadManager::recordOwnerIfUnknown()
{
    if (m_preferences.getString(store::booksOwnerKey()))
        co_return;
    const std::optional<QString> token = co_await m_storage.read(store::authTokenKey());
    try {
        const QString owner = JwtService::decode(token.value_or(QString()));
        co_await m_preferences.setString(store::booksOwnerKey(), owner);
    } catch (const FormatException&) {
        // A token that names no reader: the next sign-in decides whose the books are.
    }
}

QStringList BookDownloadManager::unlistedStoredBooks(const QSet<QString>& known)
{
    QString dir;
    try {
        dir = storageDirectory();
    } catch (const Error&) {
        return {}; // as for the sweep: the steps that need the directory report it
    }
    QStringList codes;
    const auto collect = [&](const QString& in, const QString& suffix) {
        const QStringList names = QDir(in).entryList({QStringLiteral("*") + suffix},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString code = store::contentCodeOfFileStem(name.chopped(suffix.size()));
            if (!known.contains(code) && !codes.contains(code))
                codes << code;
        }
    };
    collect(dir, pinned::files::kBookSuffix);
    collect(dir, pinned::files::kIndexSuffix);
    collect(dir, pinned::files::kDecryptedCopySuffix); // plaintext copies of earlier versions
    collect(store::coversDirectoryPath(dir), pinned::files::kCoverSuffix);
    return codes;
}

QCoro::Task<> BookDownloadManager::downloadCoverImage(QString coverUrl, QString contentCode)
{
    const QString dir = storageDirectory();
    const QString coversDir = store::coversDirectoryPath(dir);
    const QString coverPath = store::coverFilePath(dir, contentCode);
    if (!QDir().mkpath(coversDir))
        throw FileSystemException(pinned::error::kCannotCreateDirectory, coversDir);
    if (QFile::exists(coverPath))
        co_return;
    const Lifetime alive = m_alive.lifetime();
    try {
        QByteArray bytes = co_await m_bookService->downloadFile(coverUrl);
        co_await store::writeFileAtomicallyInBackground(coverPath, std::move(bytes));
    } catch (...) {
        if (alive)
            log(pinned::log::kCoverError + contentCode + QStringLiteral(": ") + describeCurrent());
    }
}

QCoro::Task<bool> BookDownloadManager::removeOldBooks(QStringList contentCodes)
{
    const QString dir = storageDirectory();
    const Lifetime alive = m_alive.lifetime();
    // A manager that went while a removal waited stops there: what is left is unlisted, and the next run sweeps it.
    const auto requireAlive = [&alive] {
        if (!alive)
            throw Exception(pinned::error::kDownloadManagerGone);
    };
    bool allGone = true;
    for (const QString& code : contentCodes) {
        try {
            // Keys first: the keyring cannot be listed, so a key is found again only through its file. A removal
            // cut short then leaves a file without keys, which the next sweep finds, never keys without a file.
            co_await m_storage.remove(store::encryptKeyKey(code));
            requireAlive();
            co_await m_storage.remove(store::encryptIvKey(code));
            requireAlive();
            // Where the reader was in it goes too: nothing of a returned book, or of a reader who signed out.
            co_await m_preferences.remove(readingPositionKey(code));
            requireAlive();
            co_await m_preferences.remove(store::loanRemindedKey(code));
            requireAlive();
            removeFileIfPresent(store::bookFilePath(dir, code));
            removeFileIfPresent(store::bookIndexPath(dir, code));
            removeFileIfPresent(store::coverFilePath(dir, code));
            // A decrypted copy left by an earlier version is plaintext: it goes with its book.
            removeFileIfPresent(store::legacyDecryptedCopyPath(dir, code));
            for (const auto& [former, current] : store::formerFilePaths(dir, code))
                removeFileIfPresent(former);
        } catch (...) {
            allGone = false;
            if (!alive)
                co_return false;
            log(pinned::log::kRemovalError + code + QStringLiteral(": ") + describeCurrent());
        }
    }
    co_return allGone;
}

QCoro::Task<bool> BookDownloadManager::clearAllBooks()
{
    const auto coordinator = m_coordinator;
    ++coordinator->generation; // a run in progress stops at its next step
    if (coordinator->abortRun)
        coordinator->abortRun(); // and its step in flight ends now
    AsyncMutex::Lock lock = co_await coordinator->writer.lock();

    // Another process's run ends at its next step only in that process: wait for its lock a while, then clear all
    // the same, since a wipe must not be left undone.
    std::unique_ptr<QLockFile> storeLock;
    try {
        const QString dir = storageDirectory();
        for (int tries = 0; !(storeLock = tryLockStore(dir)) && tries < 100; ++tries)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!storeLock)
            log(pinned::log::kStoreStillBusy);
    } catch (const Error&) {
    }

    // Only the codes are needed, so a list damaged past reading as records still gives what it can; every book
    // file, cover and plaintext copy on disk goes too, listed or not.
    QStringList codes;
    if (const auto text = m_preferences.getString(m_downloadedBooksKey)) {
        try {
            borrowItemsFromJsonText(*text);
        } catch (const FormatException&) {
            log(pinned::log::kListDamagedClearing + describeCurrent());
        }
        codes = contentCodesFromJsonText(*text);
        codes.removeDuplicates();
    }
    // Books a stopped run had begun to store are not in the list yet; they go too.
    for (const QString& code : std::as_const(coordinator->touchedByRun))
        if (!codes.contains(code))
            codes << code;
    codes << unlistedStoredBooks(QSet<QString>(codes.cbegin(), codes.cend()));
    const bool allGone = co_await removeOldBooks(codes);
    coordinator->touchedByRun.clear();
    co_await m_preferences.remove(m_downloadedBooksKey);
    // The time loans were measured by is the reader's too.
    co_await m_preferences.remove(store::trustedTimeKey());
    co_return allGone;
}

QCoro::Task<QStringList> BookDownloadManager::removeEndedLoans(std::function<bool(const BorrowItem&)> ended)
{
    const auto coordinator = m_coordinator;
    const Lifetime alive = m_alive.lifetime();
    // In turn with the runs: a run that renews a loan has written its new record before this reads the list.
    AsyncMutex::Lock lock = co_await coordinator->writer.lock();
    if (!alive || m_preferences.getString(store::wipePendingKey()))
        co_return {};
    std::unique_ptr<QLockFile> storeLock;
    try {
        storeLock = tryLockStore(storageDirectory());
    } catch (const Error&) {
    }
    // Another process writes the store: its own watch closes the loan, or this one at its next look.
    if (!storeLock)
        co_return {};
    QList<QPair<QString, BorrowItem>> map = readStoredMap(m_preferences.getString(m_downloadedBooksKey));
    QStringList codes;
    for (const auto& entry : std::as_const(map))
        if (ended(entry.second))
            codes << entry.first;
    if (codes.isEmpty())
        co_return {};
    // As a run removes a returned book: off the list first, so that a removal cut short leaves unlisted files
    // for the next run to sweep, never a listed book without its file or keys.
    map.erase(std::remove_if(map.begin(), map.end(), [&](const auto& e) { return codes.contains(e.first); }),
              map.end());
    co_await m_preferences.setString(m_downloadedBooksKey, listText(map));
    if (!alive)
        co_return codes;
    co_await removeOldBooks(codes);
    co_return codes;
}

QCoro::Task<QList<BorrowItem>> BookDownloadManager::getDownloadedBooks()
{
    if (m_preferences.getString(store::wipePendingKey()))
        co_return {};
    // A sign-in that expired (the library answered 401) keeps its reader's books on the shelf.
    if (!m_preferences.getString(store::booksOwnerKey())) {
        const bool signedIn = co_await isLoggedIn();
        if (!signedIn)
            co_return {};
    }
    const auto text = m_preferences.getString(m_downloadedBooksKey);
    if (!text)
        co_return {};
    co_return borrowItemsFromJsonText(*text);
}

QCoro::Task<std::optional<QString>> BookDownloadManager::getLocalCoverFile(QString contentCode)
{
    const QString path = store::coverFilePath(storageDirectory(), contentCode);
    co_return QFile::exists(path) ? std::optional<QString>(path) : std::nullopt;
}

} // namespace lorevane
