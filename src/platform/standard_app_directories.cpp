#include "platform/standard_app_directories.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lorevane {

QString StandardAppDirectories::documentsDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw PlatformException(QStringLiteral("MissingPlatformDirectory"),
                                QStringLiteral("Unable to get application documents directory"));
    if (!QDir().mkpath(dir))
        throw PlatformException(QStringLiteral("MissingPlatformDirectory"),
                                QStringLiteral("Unable to create application documents directory"));
    // The reader's books, covers and lists: for the reader alone, whatever the umask made of the directory.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace lorevane
