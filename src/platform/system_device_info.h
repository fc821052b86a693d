/*
 * Implements the device information port without state of its own, through three const queries.
 */
#pragma once

#include "core/ports/device_info.h"

namespace lorevane {

class SystemDeviceInfo : public DeviceInfo {
public:
    QString operatingSystem() const override;
    QString operatingSystemVersion() const override;
    QString machineName() const override;
};

} // namespace lorevane
