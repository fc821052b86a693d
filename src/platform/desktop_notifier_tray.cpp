// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop_notifier.h"

#include "core/errors.h"
#include "platform/pinned_strings.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace lorevane {

namespace {

// Where the desktop has no notification service of its own: a message from the application's tray icon, shown
// for the message's time and hidden with the next.
class TrayNotifier : public DesktopNotifier {
public:
    QCoro::Task<> notify(QString title, QString body) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
            throw PlatformException(pinned::platform::error::kNotificationsCode,
                                    pinned::platform::error::kNoSystemTray);
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
            m_icon->show();
        }
        m_icon->showMessage(title, body, QSystemTrayIcon::Information);
        co_return;
    }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return std::make_unique<TrayNotifier>(); }

} // namespace lorevane
