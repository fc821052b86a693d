// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop_notifier.h"

#include "core/errors.h"
#include "platform/pinned_strings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace lorevane {

namespace {

namespace names = pinned::platform::notifications;

// org.freedesktop.Notifications.Notify on the session bus: a service that is missing or refuses fails the call.
class FreedesktopNotifier : public DesktopNotifier {
public:
    // Title and body are taken by value so that the coroutine keeps its own copies while it is
    // suspended.
    QCoro::Task<> notify(QString title, QString body) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            throw PlatformException(pinned::platform::error::kNotificationsCode,
                                    pinned::platform::error::kNoSessionBus);
        QDBusMessage call =
            QDBusMessage::createMethodCall(names::kService, names::kPath, names::kInterface, names::kNotify);
        QVariantMap hints;
        hints.insert(names::kDesktopEntryHint, QString(names::kDesktopEntry));
        // The order and types follow the signature of Notify: application name, id of the
        // notification to replace, icon, title, body, actions, hints, timeout. An id of 0 asks for
        // a new notification, and -1 leaves its duration to the service. The uint and int casts
        // matter, because D-Bus marshals by type.
        call << QString(names::kAppName) << uint(0) << QString(names::kAppIcon) << title << body
             << QStringList() << hints << int(-1);
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
        // Suspends only while the reply is outstanding; the watcher lives in the coroutine's frame
        // until then.
        if (!watcher->isFinished())
            co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        const QDBusPendingReply<uint> reply = *watcher;
        // The D-Bus error name becomes the exception's code. On success the returned id is
        // dropped.
        if (reply.isError())
            throw PlatformException(reply.error().name(), reply.error().message());
    }
};

} // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return std::make_unique<FreedesktopNotifier>(); }

} // namespace lorevane
