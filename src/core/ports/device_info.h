#pragma once

#include "core/ports/platform_service.h"

#include <QString>

namespace lorevane {

// Facts about the machine; registered for completeness, nothing in the application depends on it.
class DeviceInfo : public PlatformService {
public:
    virtual QString operatingSystem() const = 0;
    virtual QString operatingSystemVersion() const = 0;
    virtual QString machineName() const = 0;
};

} // namespace lorevane
