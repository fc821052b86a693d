#pragma once

#include "core/broadcast_stream.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace lorevane {

class MethodChannel;

// The application's end of the deep-link channel: asks the host once for the link that launched the
// application, then listens for links that arrive later, and publishes each parsed address. It does not judge
// what a link means.
class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.lorevane.edu/deep_links";
    enum class State { Asking, Listening, Inert, Closed };

    // Starts asking the host at once, without waiting.
    explicit DeepLinkHandler(MethodChannel& channel, QObject* parent = nullptr);

    BroadcastStream<QUrl>& deepLinkStream() { return _controller; }
    State state() const { return m_state; }

    // Closes the stream; the channel's call handler, once installed, stays installed.
    void dispose();

private:
    QCoro::Task<> _initPlatformState();
    void _handleLink(const QString& link);

    MethodChannel& _channel;
    BroadcastStream<QUrl> _controller;
    State m_state = State::Asking;
};

} // namespace lorevane
