#include "core/ports/app_directories.h"

#include <QStorageInfo>

namespace lorevane {

qint64 AppDirectories::availableBytes(const QString& path)
{
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace lorevane
