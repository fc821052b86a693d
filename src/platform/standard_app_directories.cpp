#include "platform/standard_app_directories.h"

#include "core/errors.h"

#include <QDir>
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
    return dir;
}

} // namespace lorevane
