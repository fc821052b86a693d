// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace lorevane {

class DeepLinkSource;

// The application's side of deep links: takes the link that launched the application from the host, in a later
// turn of the event loop, then listens for links that arrive later, and publishes each parsed address as
// linkReceived. It does not judge what a link means. Listeners connect with Qt::QueuedConnection: a link then
// reaches, in a later turn of the event loop, those connected when it arrived; a link that arrives while nobody
// listens is lost.
class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    enum class State { Asking, Listening, Closed };

    // Asks the host in the next turn of the event loop, without waiting.
    explicit DeepLinkHandler(DeepLinkSource& source, QObject* parent = nullptr);

    State state() const { return m_state; }

    // Publishes nothing more: a later link is logged as refused.
    void dispose();

Q_SIGNALS:
    void linkReceived(const QUrl& address);

private:
    void initPlatformState();
    void handleLink(const QString& link);

    QPointer<DeepLinkSource> m_source;
    State m_state = State::Asking;
};

} // namespace lorevane
