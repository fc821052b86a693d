/*
 * Keeps services in registration order, repeated keys included, and lists their keys.
 */
#include "core/ports/platform_registry.h"

namespace lorevane {

void PlatformRegistry::registerService(QString key, std::unique_ptr<PlatformService> service)
{
    // A null service adds no entry, not even its key.
    if (service)
        m_services.push_back({std::move(key), std::move(service)});
}

QStringList PlatformRegistry::keysInOrder() const
{
    QStringList keys;
    for (const Entry& e : m_services)
        keys << e.key;
    return keys;
}

} // namespace lorevane
