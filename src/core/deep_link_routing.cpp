#include "core/deep_link_routing.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/form_query.h"

namespace lorevane {

std::optional<DeepLinkRequest> readDeepLink(const QUrl& address)
{
    if (address.scheme().compare(u"lorevane", Qt::CaseInsensitive) != 0 ||
        address.host().compare(u"baca", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto entries = formquery::decode(address.query(QUrl::FullyEncoded));
    std::optional<DeepLinkRequest> request;
    std::optional<QString> token;
    for (const auto& [name, value] : entries) {
        if (name == u"content")
            request = DeepLinkRequest{value, std::nullopt};
        else if (name == u"token")
            token = value;
    }
    if (request)
        request->token = token;
    return request;
}

DeepLinkDecision decideDeepLinkRoute(const std::optional<QString>& storedToken,
                                     const DeepLinkRequest& request, const UserCodeDecoder& decodeUserCode)
{
    DeepLinkDecision decision;
    bool changesReader = true;
    if (storedToken) {
        try {
            changesReader = decodeUserCode(*storedToken) != decodeUserCode(request.token.value_or(QString()));
        } catch (...) {
            decision.decodeError = describeError(std::current_exception());
            changesReader = false;
        }
    }
    const bool hasToken = storedToken.has_value() || (request.token && *request.token != u"null");
    if (!hasToken)
        decision.route = DeepLinkRoute::SignIn;
    else if (changesReader)
        decision.route = DeepLinkRoute::AutoSignIn;
    else
        decision.route = DeepLinkRoute::Reader;
    return decision;
}

QString deepLinkAddress(const Config& config, DeepLinkRoute route, const DeepLinkRequest& request,
                        const QString& key)
{
    switch (route) {
    case DeepLinkRoute::SignIn:
        return config.webAppBaseUrl() + QStringLiteral("/login?key=") + key;
    case DeepLinkRoute::AutoSignIn: {
        QString target = config.altReaderBaseUrl();
        target.replace(u':', QStringLiteral("%3A")).replace(u'/', QStringLiteral("%2F"));
        return config.webAppBaseUrl() + QStringLiteral("/autoSignin?key=") + key +
               QStringLiteral("&auth_token=") + request.token.value_or(QString()) +
               QStringLiteral("&targetUrl=") + target + request.content + QStringLiteral("%2F0");
    }
    case DeepLinkRoute::Reader:
        break;
    }
    return config.readerBaseUrl() + request.content + QStringLiteral("/0?key=") + key;
}

} // namespace lorevane
