/*
 * Asks QSysInfo anew on each call and keeps no copy here.
 */
#include "platform/system_device_info.h"

#include <QSysInfo>

namespace lorevane {

QString SystemDeviceInfo::operatingSystem() const { return QSysInfo::productType(); }
// QSysInfo answers "unknown" when it cannot determine the version.
QString SystemDeviceInfo::operatingSystemVersion() const { return QSysInfo::productVersion(); }
QString SystemDeviceInfo::machineName() const { return QSysInfo::machineHostName(); }

} // namespace lorevane
