// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

#include <qcoro/qcorotask.h>

#ifdef Q_OS_WIN
#include <mutex>
#endif

namespace lorevane::store {

// Replaces a file so that a crash or power loss leaves either the old content or the new one, never a mix or
// nothing: the new content goes to a temporary file in the same directory, which is synced, renamed over the
// target, and then the directory itself is synced so that the rename is on disk too (QSaveFile stops short of
// that last step).
//
// Blocking file I/O: use it off the UI thread. One thread at a time, except writeAt() (see there); it may
// move between threads between calls. A failing write, commit or open throws FileSystemException and discards
// the temporary file; the target stays as it was.
class AtomicFile {
public:
    explicit AtomicFile(QString targetPath);
    // Discards the temporary file when commit() has not completed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (mode 0600) beside the target. The target's directory must exist.
    void open();
    bool isOpen() const { return m_fd >= 0; }

    // Appends to the temporary file, opening it first when needed.
    void write(const char* data, qint64 size);

    // Writes at offset of the temporary file, which must be open. Several threads may call this at once for
    // ranges that do not overlap; unlike write(), a failure leaves the temporary file for the caller to
    // discard once no other writeAt() is running.
    void writeAt(qint64 offset, const char* data, qint64 size);

    // Syncs the temporary file, renames it over the target and syncs the directory.
    void commit();

    // Closes and deletes the temporary file, if any. Never throws; harmless after commit().
    void discard() noexcept;

    const QString& targetPath() const { return m_targetPath; }
    // Empty until open().
    const QString& temporaryPath() const { return m_tempPath; }

private:
    [[noreturn]] void fail(const QString& what, int error, const QString& path);
#ifdef Q_OS_WIN
    std::mutex m_seekMutex; // Windows has no pwrite: seek and write go together
#endif

    QString m_targetPath;
    QString m_tempPath;
    int m_fd = -1;
};

// Replaces path's content with data through an AtomicFile. Blocking.
void writeFileAtomically(const QString& path, QByteArrayView data);

// The same on a worker thread, awaited: for callers on the UI thread (the downloaded-books list).
QCoro::Task<> writeFileAtomicallyInBackground(QString path, QByteArray data);

// Makes a file that someone else replaced by rename (QSettings, through QSaveFile) durable: syncs the file and
// then its directory, which holds the rename. A missing file is not an error. Blocking; throws
// FileSystemException.
void syncFileAndDirectory(const QString& path);

// Deletes a file, if present, and syncs its directory, so that the deletion is on disk before whatever the
// caller does next (a new key pair must never meet an old file after a crash). Blocking; throws
// FileSystemException.
void removeFileDurably(const QString& path);

// True for the names AtomicFile gives its temporary files: target + "." + 12 hex digits + ".part".
bool isTemporaryFileName(const QString& fileName);

// Deletes the temporary files that a killed writer left in dir (not its subdirectories); answers their names.
// Only for a moment when no AtomicFile of this store is open. A file that cannot be deleted is left.
QStringList removeStaleTemporaryFiles(const QString& dir);

} // namespace lorevane::store
