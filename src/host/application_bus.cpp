// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/application_bus.h"

#include "core/logging.h"
#include "host/peer_credentials.h"
#include "host/pinned_strings.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace lorevane {

// Serves both ends of the hand-over between launches on the session bus. In the running client,
// claim() exports the object and asks for the name; calls then reach the slots, which answer with
// signals or an error reply. In a later launch, handToBusOwner() checks the name owner's user,
// makes the matching call and turns its outcome into a HandOver.
ApplicationBusService::ApplicationBusService(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

ApplicationBusService::~ApplicationBusService()
{
    // Also true when the name went to another client: the object is exported before the name is
    // asked for.
    if (m_exported)
        m_bus.unregisterObject(objectPath());
}

ApplicationBusService::Claim ApplicationBusService::claim()
{
    if (!m_bus.isConnected() || m_bus.interface() == nullptr)
        return Claim::Failed;
    // The launch calls claim() again when the owner quits meanwhile; registering the same path
    // twice would fail, so a retry goes straight to the name.
    if (!m_exported) {
        m_exported = m_bus.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots);
        if (!m_exported)
            return Claim::Failed;
    }
    // Without queueing the bus answers at once that the name is taken, and this process cannot
    // inherit it later unnoticed.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcHost).noquote() << pinned::host::log::kBusNameNotClaimed + reply.error().message();
        return Claim::Failed;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::Owned
                                                                        : Claim::TakenByAnother;
}

bool ApplicationBusService::callerIsOwnUser()
{
    // A session bus admits only its user already; the check keeps that true on a bus configured otherwise.
    if (!calledFromDBus())
        return true;
    // The bus itself reports the sender's user, so the caller has no say in it; a failed lookup
    // counts as another user.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && isOwnUser(static_cast<uid_t>(uid.value())))
        return true;
    qCWarning(lcHost).noquote() << pinned::host::log::kBusCallFromOtherUser;
    sendErrorReply(QDBusError::AccessDenied, pinned::host::bus::kOtherUser);
    return false;
}

void ApplicationBusService::Activate(const QVariantMap&)
{
    if (callerIsOwnUser())
        Q_EMIT activated();
}

void ApplicationBusService::Open(const QStringList& uris, const QVariantMap&)
{
    if (!callerIsOwnUser())
        return;
    // All or nothing, so the reply tells the caller whether its links were taken.
    for (const QString& uri : uris) {
        // With a link followed by an empty string, the second entry fails and neither is opened.
        if (!SingleInstance::isAcceptable(uri.toUtf8()) || uri.isEmpty()) {
            qCWarning(lcHost).noquote() << pinned::host::log::kBusCallNotALink;
            sendErrorReply(QDBusError::InvalidArgs, pinned::host::bus::kNotALink);
            return;
        }
    }
    // The window comes forward before the links follow. An empty list passes the loop above and
    // does only this.
    Q_EMIT activated();
    for (const QString& uri : uris)
        Q_EMIT linkOpened(uri);
}

void ApplicationBusService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&)
{
    // The desktop entry declares no actions.
    sendErrorReply(QDBusError::NotSupported, pinned::host::bus::kNoActions);
}

HandOver handToBusOwner(const QDBusConnection& bus, const QString& link, int timeoutMs)
{
    if (bus.interface() == nullptr)
        return HandOver::NoRunningInstance;
    // As on the socket: the link goes only to a client of this user, whatever the bus admits.
    const QDBusReply<uint> ownerUid = bus.interface()->serviceUid(ApplicationBusService::serviceName());
    // Just the two errors below mean the name is free. Any other, such as a timeout, gives
    // Refused, so the launch ends instead of becoming a second client.
    if (!ownerUid.isValid()) {
        const QString error = ownerUid.error().name();
        if (error == pinned::host::bus::kNameHasNoOwner || error == pinned::host::bus::kServiceUnknown)
            return HandOver::NoRunningInstance;
        qCWarning(lcHost).noquote() << pinned::host::log::kBusOwnerUnknown + error;
        return HandOver::Refused;
    }
    if (!isOwnUser(static_cast<uid_t>(ownerUid.value()))) {
        qCWarning(lcHost).noquote() << pinned::host::log::kBusNameOfOtherUser;
        return HandOver::Refused;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        ApplicationBusService::serviceName(), ApplicationBusService::objectPath(),
        ApplicationBusService::interfaceName(),
        link.isEmpty() ? QString(pinned::host::bus::kActivate) : QString(pinned::host::bus::kOpen));
    // The arguments must match the slots' signatures: one map for Activate, a string list and a
    // map for Open.
    if (link.isEmpty())
        call << QVariantMap();
    else
        call << QStringList{link} << QVariantMap();
    // Only the name's present owner: if it just went away, this launch takes its place instead.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return HandOver::Acknowledged;
    const QString error = reply.errorName();
    // The owner can quit between the user lookup and this call; NoRunningInstance then lets
    // handOverOrClaim() try the name again.
    if (error == pinned::host::bus::kServiceUnknown || error == pinned::host::bus::kNameHasNoOwner)
        return HandOver::NoRunningInstance;
    qCWarning(lcHost).noquote() << pinned::host::log::kHandOverRefused + error;
    return HandOver::Refused;
}

} // namespace lorevane
