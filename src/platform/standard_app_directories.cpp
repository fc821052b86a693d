// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/standard_app_directories.h"

#include "core/errors.h"
#include "platform/pinned_strings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lorevane {

QString StandardAppDirectories::documentsDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw PlatformException(pinned::platform::error::kMissingDirectoryCode,
                                pinned::platform::error::kNoDocumentsDirectory);
    if (!QDir().mkpath(dir))
        throw PlatformException(pinned::platform::error::kMissingDirectoryCode,
                                pinned::platform::error::kDocumentsDirectoryNotMade);
    // The reader's books, covers and lists: for the reader alone, whatever the umask made of the directory.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace lorevane
