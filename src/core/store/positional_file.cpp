// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/positional_file.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lorevane::store {

namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void closeHandle(int fd)
{
    if (fd < 0)
        return;
#ifdef Q_OS_WIN
    _close(fd);
#else
    ::close(fd);
#endif
}

} // namespace

PositionalFile::PositionalFile(const QString& path)
    : m_path(path)
{
#ifdef Q_OS_WIN
    m_fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDONLY | _O_BINARY);
    struct _stat64 info {};
    // When the open fails, fstat is not called, so errno still holds the reason for the open
    // failure.
    const bool known = m_fd >= 0 && _fstat64(m_fd, &info) == 0;
    const bool directory = known && (info.st_mode & _S_IFDIR);
#else
    do {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    struct stat info {};
    const bool known = m_fd >= 0 && ::fstat(m_fd, &info) == 0;
    const bool directory = known && S_ISDIR(info.st_mode);
#endif
    if (!known || directory) {
        // POSIX lets a directory be opened read-only, so no call has failed and EISDIR is supplied
        // here. The code is taken before closeHandle, since closing may change errno.
        const int error = directory ? EISDIR : errno;
        // A constructor that throws never gets its destructor run, so the descriptor must be
        // closed here.
        closeHandle(m_fd);
        throw FileSystemException(QString(pinned::error::kCannotOpenFileBecause).arg(errorText(error)), path);
    }
    m_size = qint64(info.st_size);
}

PositionalFile::~PositionalFile() { closeHandle(m_fd); }

void PositionalFile::readAt(qint64 offset, char* data, qint64 size) const
{
    while (size > 0) {
        // One call asks for at most 1 GiB, which fits the unsigned count of _read; a 3 GiB request
        // takes at least three rounds.
        const qint64 want = size > (1 << 30) ? (1 << 30) : size;
#ifdef Q_OS_WIN
        qint64 got = -1;
        {
            // Seek and read share the descriptor's one position, so both happen under the lock;
            // otherwise another thread could move it in between.
            const std::lock_guard lock(m_seekMutex);
            if (_lseeki64(m_fd, offset, SEEK_SET) >= 0)
                got = _read(m_fd, data, unsigned(want));
        }
#else
        const qint64 got = ::pread(m_fd, data, size_t(want), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
#endif
        if (got < 0)
            throw FileSystemException(QString(pinned::error::kCannotReadFileBecause).arg(errorText(errno)),
                                      m_path);
        // Nothing read while bytes are still wanted means end of file; without this throw the loop
        // would never finish.
        if (got == 0)
            throw FileSystemException(QString(pinned::error::kFileEndedEarly).arg(m_size), m_path);
        // A short read is normal: if 100 bytes are wanted and 60 come, the next round asks for 40
        // at offset + 60.
        data += got;
        offset += got;
        size -= got;
    }
}

} // namespace lorevane::store
