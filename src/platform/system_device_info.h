#pragma once

#include "platform/device_info.h"

namespace lorevane {

class SystemDeviceInfo : public DeviceInfo {
public:
    QString serviceKey() const override { return QStringLiteral("SystemDeviceInfo"); }
    QString operatingSystem() const override;
    QString operatingSystemVersion() const override;
    QString machineName() const override;
};

} // namespace lorevane
