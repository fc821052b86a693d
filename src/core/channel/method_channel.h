#pragma once

#include "core/errors.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace lorevane {

// A reply to a method call: a value, an error with code/message/details, or "not implemented".
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::Success;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    static MethodReply success(QVariant v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodReply error(QString code, QString message, QVariant details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
};

// The other side answered "not implemented" (no handler for the method, or nobody on the channel).
class MissingPluginException : public Error {
public:
    using Error::Error;
};

class MethodChannelHub;

// One end of a named channel between the application library and the host: method name plus one argument.
// Calls and replies are delivered in a later turn of the event loop, as a platform channel would.
class MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<MethodReply>(QString method, QVariant argument)>;

    const QString& name() const { return m_name; }

    // Sends a call to the other end. The value of a success reply; a PlatformException for an error reply;
    // MissingPluginException when the other end has no handler.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {});
    // Calls from the other end go to handler; without one they are answered "not implemented".
    void setMethodCallHandler(Handler handler);

private:
    friend class MethodChannelHub;
    MethodChannel(QString name, QObject* parent);
    QCoro::Task<MethodReply> handle(QString method, QVariant argument);

    QString m_name;
    Handler m_handler;
    QPointer<MethodChannel> m_peer;
};

// Makes the two ends of each named channel: one for the application, one for the host.
class MethodChannelHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    MethodChannel* applicationEnd(const QString& name);
    MethodChannel* hostEnd(const QString& name);

private:
    std::pair<MethodChannel*, MethodChannel*> ends(const QString& name);
    QHash<QString, std::pair<MethodChannel*, MethodChannel*>> m_channels;
};

} // namespace lorevane
