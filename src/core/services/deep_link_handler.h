#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace lorevane {

class MethodChannel;

// The application's end of the deep-link channel: asks the host once for the link that launched the
// application, then listens for links that arrive later, and publishes each parsed address as linkReceived. It
// does not judge what a link means. Listeners connect with Qt::QueuedConnection: a link then reaches, in a later
// turn of the event loop, those connected when it arrived; a link that arrives while nobody listens is lost.
class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.lorevane.edu/deep_links";
    enum class State { Asking, Listening, Inert, Closed };

    // Starts asking the host at once, without waiting.
    explicit DeepLinkHandler(MethodChannel& channel, QObject* parent = nullptr);

    State state() const { return m_state; }

    // Publishes nothing more: a later link is logged as refused. The channel's call handler, once installed,
    // stays installed.
    void dispose();

Q_SIGNALS:
    void linkReceived(const QUrl& address);

private:
    QCoro::Task<> initPlatformState();
    void handleLink(const QString& link);

    MethodChannel& m_channel;
    State m_state = State::Asking;
};

} // namespace lorevane
