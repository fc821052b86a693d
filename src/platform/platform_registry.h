#pragma once

#include "platform/platform_service.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace lorevane {

// The host's registry of platform services: each registered under its own key, in the host's order.
// It owns the services; the application looks them up by key when it selects its implementations.
class PlatformRegistry {
public:
    void registerService(std::unique_ptr<PlatformService> service);

    PlatformService* find(const QString& key) const;
    template <typename T>
    T* findAs(const QString& key) const
    {
        return dynamic_cast<T*>(find(key));
    }
    // First service implementing T, whatever its key.
    template <typename T>
    T* first() const
    {
        for (const auto& s : m_services)
            if (auto* t = dynamic_cast<T*>(s.get()))
                return t;
        return nullptr;
    }

    QStringList keysInOrder() const;

private:
    std::vector<std::unique_ptr<PlatformService>> m_services;
};

} // namespace lorevane
