#pragma once

#include <QString>

namespace lorevane {

// A platform service that the host registers under its own key (the name of its implementing class).
class PlatformService {
public:
    virtual ~PlatformService() = default;
    virtual QString serviceKey() const = 0;
};

} // namespace lorevane
