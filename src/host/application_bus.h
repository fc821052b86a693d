// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "host/pinned_strings.h"
#include "host/single_instance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace lorevane {

// The running client on the session bus: owns the application id as its name and answers the desktop's
// org.freedesktop.Application calls, which is how a DBusActivatable desktop entry opens links.
class ApplicationBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    enum class Claim { Owned, TakenByAnother, Failed };

    static QString serviceName() { return pinned::host::bus::kServiceName; }
    static QString objectPath() { return pinned::host::bus::kObjectPath; }
    static QString interfaceName() { return pinned::host::bus::kInterface; }

    explicit ApplicationBusService(QDBusConnection bus, QObject* parent = nullptr);
    ~ApplicationBusService() override;

    // Exports the object, then asks for the name, so a call queued for the name finds the object.
    Claim claim();

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData);

Q_SIGNALS:
    void activated();
    void linkOpened(const QString& link);

private:
    bool callerIsOwnUser();

    QDBusConnection m_bus;
    bool m_exported = false;
};

// A later launch's side: Open with the link (Activate without one) on the name's owner, waiting for the reply.
HandOver handToBusOwner(const QDBusConnection& bus, const QString& link, int timeoutMs = 5000);

} // namespace lorevane
