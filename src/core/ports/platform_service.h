#pragma once

namespace lorevane {

// What the host can hand over in its registry of platform services: any port, owned by the registry. The key a
// service is registered under belongs to the registration, not to the service.
class PlatformService {
public:
    virtual ~PlatformService() = default;
};

} // namespace lorevane
