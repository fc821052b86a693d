/*
 * Carries method calls between two paired channel ends inside one process. The hub creates both
 * ends of a name together and links them as peers. A call made on one end runs the handler set on
 * the other, whose outcome travels back as a MethodReply; invokeMethod() turns that into a
 * returned value or an exception. An event loop turn before and after the handler keeps a call
 * from completing within the caller's own step.
 */
#include "core/channel/method_channel.h"

#include "core/async.h"
#include "core/errors.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace lorevane {

MethodChannel::MethodChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }

QCoro::Task<MethodReply> MethodChannel::handle(QString method, QVariant argument)
{
    if (!m_handler)
        co_return MethodReply::notImplemented();
    try {
        // Awaited inside the try, so a failure after the handler has suspended also becomes an
        // error reply, not just one thrown at the start.
        co_return co_await m_handler(std::move(method), std::move(argument));
    } catch (const std::exception& e) {
        co_return MethodReply::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant argument)
{
    // Either end may go away while a call is on its way; a call on a channel that is gone fails.
    QPointer<MethodChannel> self(this);
    // Copied now because the error below needs the name when the channel itself is gone.
    const QString name = m_name;
    co_await nextEventLoopTurn();
    // This start value stands when there is no peer, so such a call ends in
    // MissingPluginException, as it does with a peer that has no handler.
    MethodReply reply = MethodReply::notImplemented();
    if (self && self->m_peer)
        reply = co_await self->m_peer->handle(method, std::move(argument));
    co_await nextEventLoopTurn();
    // Checked again after the waits. The handler may have done its work by then, yet the caller
    // still gets a failure.
    if (!self)
        throw PlatformException(QStringLiteral("channel-closed"),
                                QStringLiteral("the channel %1 is gone").arg(name));
    switch (reply.kind) {
    case MethodReply::Kind::Success:
        co_return reply.value;
    case MethodReply::Kind::Error:
        throw PlatformException(reply.code, reply.message);
    case MethodReply::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException(
        QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
            .arg(method, name));
}

// Whichever end is asked for first creates the pair, and later calls with that name get the same
// two objects. Both are children of the hub and go with it.
std::pair<MethodChannel*, MethodChannel*> MethodChannelHub::ends(const QString& name)
{
    auto it = m_channels.find(name);
    if (it == m_channels.end()) {
        auto* app = new MethodChannel(name, this);
        auto* host = new MethodChannel(name, this);
        app->m_peer = host;
        host->m_peer = app;
        it = m_channels.insert(name, {app, host});
    }
    return *it;
}

MethodChannel* MethodChannelHub::applicationEnd(const QString& name) { return ends(name).first; }
MethodChannel* MethodChannelHub::hostEnd(const QString& name) { return ends(name).second; }

} // namespace lorevane
