#pragma once

#include "core/ports/platform_service.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lorevane {

// The host's registry of platform services: each registered under its own key, in the host's order.
// It owns the services; the application looks them up by the port they implement.
class PlatformRegistry {
public:
    void registerService(QString key, std::unique_ptr<PlatformService> service);

    // First service implementing T, whatever its key.
    template <typename T>
    T* first() const
    {
        for (const Entry& e : m_services)
            if (auto* t = dynamic_cast<T*>(e.service.get()))
                return t;
        return nullptr;
    }

    QStringList keysInOrder() const;

private:
    struct Entry {
        QString key;
        std::unique_ptr<PlatformService> service;
    };
    std::vector<Entry> m_services;
};

} // namespace lorevane
