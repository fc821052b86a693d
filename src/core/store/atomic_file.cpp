// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/atomic_file.h"

#include "core/errors.h"
#include "core/pinned_strings.h"
#include "core/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lorevane::store {

namespace {

#ifdef Q_OS_WIN
// _O_EXCL makes an existing name fail with EEXIST, which open() answers with another name.
// _O_BINARY keeps line ends from being translated.
int openNew(const QString& path)
{
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}
// The count returned is an int, so one call takes at most 1 GiB; callers loop over the rest.
int writeSome(int fd, const char* data, qint64 size)
{
    return _write(fd, data, unsigned(size > (1 << 30) ? (1 << 30) : size));
}
// Moves the descriptor's one file position, so concurrent callers need a lock around the seek and
// the write; writeAt() holds m_seekMutex.
int writeSomeAt(int fd, qint64 offset, const char* data, qint64 size)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return writeSome(fd, data, size);
}
bool syncFile(int fd) { return _commit(fd) == 0; }
void closeFile(int fd) { _close(fd); }
bool replace(const QString& from, const QString& to)
{
    // NTFS journals the rename itself; write-through makes it durable before the call returns.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
bool syncDirectory(const QString&) { return true; }
// Opened for writing too, although nothing is written: _commit needs a descriptor with write
// access.
int openExisting(const QString& path)
{
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDWR | _O_BINARY);
}
#else
// O_EXCL reports a taken name as EEXIST, which open() relies on. O_CLOEXEC keeps the descriptor
// out of programs started later, and an open interrupted by a signal is repeated.
int openNew(const QString& path)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
int writeSome(int fd, const char* data, qint64 size)
{
    return int(::write(fd, data, size_t(size > (1 << 30) ? (1 << 30) : size)));
}
// pwrite leaves the file position alone, so several threads can share the descriptor without a
// lock.
int writeSomeAt(int fd, qint64 offset, const char* data, qint64 size)
{
    return int(::pwrite(fd, data, size_t(size > (1 << 30) ? (1 << 30) : size), off_t(offset)));
}
bool syncFile(int fd)
{
#ifdef Q_OS_MACOS
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC is what reaches the medium.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return true;
#endif
    // On macOS this is reached only when F_FULLFSYNC fails, as it can on file systems that do not
    // support it.
    return ::fsync(fd) == 0;
}
void closeFile(int fd) { ::close(fd); }
bool replace(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
// Reading access is enough here, since fsync accepts a read-only descriptor.
int openExisting(const QString& path)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
bool syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncFile(fd);
    ::close(fd);
    return ok;
}
#endif

} // namespace

AtomicFile::AtomicFile(QString targetPath)
    : m_targetPath(std::move(targetPath))
{
}

AtomicFile::~AtomicFile() { discard(); }

// The error comes in by value, read from errno by the caller, so the closing and deleting in
// discard() cannot change the reason reported.
void AtomicFile::fail(const QString& what, int error, const QString& path)
{
    discard();
    throw FileSystemException(
        QString(pinned::error::kWithReason).arg(what, QString::fromLocal8Bit(std::strerror(error))), path);
}

// Does nothing when already open, so write() and commit() can both call it first. A commit() with
// no write before it therefore puts an empty file in place of the target.
void AtomicFile::open()
{
    if (isOpen())
        return;
    // A random suffix keeps two writers of one target apart; the last to commit wins, whole.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The mask keeps 48 random bits, exactly 12 hex digits, padded with zeros: 0x2a becomes
        // 00000000002a. isTemporaryFileName() must go on recognising this form, or leftovers are
        // no longer cleaned up.
        const QString candidate =
            QString(pinned::files::kTemporaryFileName)
                .arg(m_targetPath)
                .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFULL, 12, 16, QLatin1Char('0'));
        m_fd = openNew(candidate);
        if (m_fd >= 0) {
            m_tempPath = candidate;
            return;
        }
        // Only a name already taken is worth another try; any other error, such as a missing
        // directory, would come back each time.
        if (errno != EEXIST)
            fail(pinned::error::kCannotCreateFile, errno, candidate);
    }
    fail(pinned::error::kCannotCreateFile, EEXIST, m_targetPath);
}

// The system may take fewer bytes than asked, so the loop moves on by what was really written: 3
// GiB needs at least three rounds. An interrupted call is repeated with the same data.
void AtomicFile::write(const char* data, qint64 size)
{
    open();
    while (size > 0) {
        const int n = writeSome(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(pinned::error::kCannotWriteFile, errno, m_tempPath);
        }
        data += n;
        size -= n;
    }
}

void AtomicFile::writeAt(qint64 offset, const char* data, qint64 size)
{
    Q_ASSERT(isOpen());
    [[maybe_unused]] const qint64 start = offset;
#ifdef Q_OS_WIN
    // Held for the whole loop, so on Windows the ranges are written one after another.
    std::lock_guard lock(m_seekMutex);
#endif
    while (size > 0) {
        const int n = writeSomeAt(m_fd, offset, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because building the message may change errno. fail() is not used here:
            // its discard() would close the descriptor while other threads are still writing to
            // it.
            const int error = errno;
            throw FileSystemException(QString(pinned::error::kCannotWriteFileBecause)
                                          .arg(QString::fromLocal8Bit(std::strerror(error))),
                                      m_tempPath);
        }
        data += n;
        offset += n;
        size -= n;
    }
#ifdef Q_OS_LINUX
    // Start writing this range to disk now, without waiting for it: otherwise a whole book of dirty pages
    // piles up and commit()'s sync has to write all of it at the end. Only the whole pages: a page shared
    // with the neighbouring range could be under writeback when that range is written, and the write would
    // wait for the disk.
    constexpr qint64 kPage = 4096;
    // The start is rounded up and the end down. Bytes 5000 to 13000 give 8192 to 12288; bytes 5000
    // to 8000 hold no whole page, give 8192 and 4096, and are skipped.
    const qint64 from = (start + kPage - 1) / kPage * kPage;
    const qint64 to = offset / kPage * kPage;
    // The result is ignored because this is only a head start; the sync in commit() is what makes
    // the data durable.
    if (to > from)
        ::sync_file_range(m_fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#endif
}

void AtomicFile::commit()
{
    open();
    if (!syncFile(m_fd))
        fail(pinned::error::kCannotSyncFile, errno, m_tempPath);
    // Closed before the rename, since Windows does not rename a file held open this way. m_fd is
    // reset at once so that a later discard() does not close the same number twice.
    closeFile(m_fd);
    m_fd = -1;
    if (!replace(m_tempPath, m_targetPath))
        fail(pinned::error::kCannotReplaceFile, errno, m_targetPath);
    // Until here the path stays set so that a failed rename still deletes the temporary file; once
    // cleared, discard() has nothing left to do.
    m_tempPath.clear();
    // The new content is in place from here on; a failing directory sync only means the rename might not
    // survive a power loss, and the caller hears about it.
    const QString dir = QFileInfo(m_targetPath).absolutePath();
    if (!syncDirectory(dir))
        throw FileSystemException(QString(pinned::error::kCannotSyncDirectoryBecause)
                                      .arg(QString::fromLocal8Bit(std::strerror(errno))),
                                  dir);
}

// Closing comes before deleting because Windows refuses to delete a file held open this way. Both
// members are reset, so a second call does nothing.
void AtomicFile::discard() noexcept
{
    if (m_fd >= 0) {
        closeFile(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

void writeFileAtomically(const QString& path, QByteArrayView data)
{
    AtomicFile file(path);
    file.write(data.data(), data.size());
    file.commit();
}

// Path and data are moved into the closure, so the work does not depend on the caller's variables
// staying alive.
QCoro::Task<> writeFileAtomicallyInBackground(QString path, QByteArray data)
{
    return runInBackground(
        [path = std::move(path), data = std::move(data)] { writeFileAtomically(path, data); });
}

namespace {

// The counterpart of AtomicFile::fail() for the free functions, which have no temporary file to
// discard.
[[noreturn]] void failWith(const QString& what, int error, const QString& path)
{
    throw FileSystemException(
        QString(pinned::error::kWithReason).arg(what, QString::fromLocal8Bit(std::strerror(error))), path);
}

void syncDirectoryOf(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!syncDirectory(dir))
        failWith(pinned::error::kCannotSyncDirectory, errno, dir);
}

} // namespace

void syncFileAndDirectory(const QString& path)
{
    const int fd = openExisting(path);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        failWith(pinned::error::kCannotOpenFile, errno, path);
    }
    const bool synced = syncFile(fd);
    // Kept before closeFile(), which may overwrite errno.
    const int error = errno;
    closeFile(fd);
    if (!synced)
        failWith(pinned::error::kCannotSyncFile, error, path);
    syncDirectoryOf(path);
}

void removeFileDurably(const QString& path)
{
    if (!QFile::exists(path))
        return;
    QFile file(path);
    // Removed through the object rather than the static function, because errorString() then gives
    // the reason.
    if (!file.remove())
        throw FileSystemException(QString(pinned::error::kCannotDeleteFileBecause).arg(file.errorString()),
                                  path);
    syncDirectoryOf(path);
}

bool isTemporaryFileName(const QString& fileName)
{
    static const QRegularExpression pattern(pinned::files::kTemporaryFilePattern);
    return pattern.match(fileName).hasMatch();
}

QStringList removeStaleTemporaryFiles(const QString& dir)
{
    QStringList removed;
    // The glob only narrows the list; isTemporaryFileName() decides below. Hidden files are
    // included because the temporary file of a target whose name starts with a dot is hidden too.
    const QStringList candidates =
        QDir(dir).entryList({pinned::files::kTemporaryFileGlob}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (isTemporaryFileName(name) && QFile::remove(dir + QLatin1Char('/') + name))
            removed << name;
    }
    return removed;
}

} // namespace lorevane::store
