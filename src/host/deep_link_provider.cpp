#include "host/deep_link_provider.h"

#include "core/async.h"
#include "core/channel/method_channel.h"
#include "core/logging.h"

namespace lorevane {

namespace {
bool isDeepLink(const QString& text)
{
    return text.startsWith(QStringLiteral("lorevane:"), Qt::CaseInsensitive);
}
} // namespace

DeepLinkProvider::DeepLinkProvider(MethodChannel& channel, std::optional<QString> initialLink,
                                   QObject* parent)
    : QObject(parent)
    , m_channel(channel)
    , m_initialLink(std::move(initialLink))
{
    m_channel.setMethodCallHandler([this](QString method, QVariant) -> QCoro::Task<MethodReply> {
        if (method == u"getInitialLink")
            co_return MethodReply::success(m_initialLink ? QVariant(*m_initialLink) : QVariant());
        co_return MethodReply::notImplemented();
    });
}

void DeepLinkProvider::deliver(const QString& link)
{
    if (!isDeepLink(link))
        return;
    qCDebug(lcHost).noquote() << QStringLiteral("Deep link received from another launch");
    startDetached([](MethodChannel& channel, QString link) -> QCoro::Task<> {
        co_await channel.invokeMethod(QStringLiteral("onDeepLink"), link);
    }(m_channel, link));
}

std::optional<QString> DeepLinkProvider::linkFromArguments(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (isDeepLink(a))
            return a;
    return std::nullopt;
}

} // namespace lorevane
