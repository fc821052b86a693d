// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <mutex>

namespace lorevane::store {

// A file opened for reading at given offsets from several threads at once (pread where there is one). It
// keeps the file it opened: a book replaced or removed meanwhile is still read whole, as it was.
class PositionalFile {
public:
    // Throws FileSystemException when the file is missing or cannot be opened.
    explicit PositionalFile(const QString& path);
    ~PositionalFile();
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;

    // The size when it was opened.
    qint64 size() const { return m_size; }
    const QString& path() const { return m_path; }

    // Reads exactly size bytes at offset. Throws FileSystemException on a read error or when the file ends
    // sooner (it was cut while open).
    void readAt(qint64 offset, char* data, qint64 size) const;

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    mutable std::mutex m_seekMutex; // where reading at an offset means seeking first
};

} // namespace lorevane::store
