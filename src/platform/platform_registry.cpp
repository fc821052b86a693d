/*
 * Keeps the services in a vector in registration order and finds one by comparing keys from the
 * front, so the earliest of two equal keys wins.
 */
#include "platform/platform_registry.h"

namespace lorevane {

void PlatformRegistry::registerService(std::unique_ptr<PlatformService> service)
{
    // A null entry would crash the key scans, which dereference every element.
    if (service)
        m_services.push_back(std::move(service));
}

PlatformService* PlatformRegistry::find(const QString& key) const
{
    for (const auto& s : m_services)
        if (s->serviceKey() == key)
            return s.get();
    return nullptr;
}

QStringList PlatformRegistry::keysInOrder() const
{
    QStringList keys;
    for (const auto& s : m_services)
        keys << s->serviceKey();
    return keys;
}

} // namespace lorevane
