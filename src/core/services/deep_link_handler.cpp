#include "core/services/deep_link_handler.h"

#include "core/async.h"
#include "core/channel/method_channel.h"
#include "core/logging.h"

namespace lorevane {

namespace {
// The parser's own message would quote the link, which may carry a sign-in token: describe it without it.
QUrl parseLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw FormatException(QStringLiteral("Invalid URI (%1 characters)").arg(text.size()));
    return url;
}
} // namespace

DeepLinkHandler::DeepLinkHandler(MethodChannel& channel, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
{
    startDetached(initPlatformState());
}

void DeepLinkHandler::dispose() { m_state = State::Closed; }

QCoro::Task<> DeepLinkHandler::initPlatformState()
{
    QPointer<DeepLinkHandler> self(this);
    try {
        const QVariant initial = co_await m_channel.invokeMethod(QStringLiteral("getInitialLink"));
        if (!self)
            co_return;
        if (initial.isValid() && !initial.isNull()) {
            if (initial.typeId() != QMetaType::QString) {
                m_state = m_state == State::Closed ? State::Closed : State::Inert;
                throw FormatException(QStringLiteral("getInitialLink answered a %1, not text")
                                          .arg(QString::fromLatin1(initial.typeName())));
            }
            handleLink(initial.toString());
        }
    } catch (const PlatformException& e) {
        if (!self)
            co_return;
        qCDebug(lcDeepLink).noquote() << QStringLiteral("Error getting initial link: ") + e.description();
    } catch (...) {
        if (self && m_state != State::Closed)
            m_state = State::Inert;
        throw;
    }
    if (!self)
        co_return;

    QPointer<DeepLinkHandler> guard(this);
    m_channel.setMethodCallHandler([guard](QString method, QVariant argument) -> QCoro::Task<MethodReply> {
        if (method != u"onDeepLink")
            co_return MethodReply::success();
        if (argument.typeId() != QMetaType::QString)
            co_return MethodReply::error(QStringLiteral("invalid-argument"),
                                         QStringLiteral("onDeepLink expects text"));
        if (guard)
            guard->handleLink(argument.toString());
        co_return MethodReply::success();
    });
    if (m_state == State::Asking)
        m_state = State::Listening;
}

void DeepLinkHandler::handleLink(const QString& link)
{
    try {
        const QUrl address = parseLink(link);
        if (m_state == State::Closed)
            throw Exception(QStringLiteral("Bad state: Cannot add new events after calling close"));
        Q_EMIT linkReceived(address);
    } catch (const Error& e) {
        qCDebug(lcDeepLink).noquote() << QStringLiteral("Error parsing deep link: ") + e.description();
    }
}

} // namespace lorevane
