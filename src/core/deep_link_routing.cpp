// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/deep_link_routing.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/form_query.h"
#include "core/pinned_strings.h"

namespace lorevane {

std::optional<DeepLinkRequest> readDeepLink(const QUrl& address)
{
    if (address.scheme().compare(pinned::deeplink::kScheme, Qt::CaseInsensitive) != 0 ||
        address.host().compare(pinned::deeplink::kHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto entries = formquery::decode(address.query(QUrl::FullyEncoded));
    std::optional<DeepLinkRequest> request;
    std::optional<QString> token;
    for (const auto& [name, value] : entries) {
        if (name == pinned::deeplink::kContentParam)
            request = DeepLinkRequest{value, std::nullopt};
        else if (name == pinned::deeplink::kTokenParam)
            token = value;
    }
    // "." and ".." would climb out of the reader's path whatever their encoding; no book has such a code.
    if (request && (request->content == u"." || request->content == u".."))
        return std::nullopt;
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
    const bool hasToken =
        storedToken.has_value() || (request.token && *request.token != pinned::deeplink::kNoToken);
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
    // The link's values are the sender's: each stays one path segment or one query value, so none of them can
    // reach another path (a sign-out), another parameter (a token, a target) or another host. Codes of letters,
    // digits, "-", "_" and "." come out as they went in.
    const QString content = formquery::encodePathSegment(request.content);
    switch (route) {
    case DeepLinkRoute::SignIn:
        return config.webAppBaseUrl() + pinned::library::kSignInPath + key;
    case DeepLinkRoute::AutoSignIn: {
        QString target = config.altReaderBaseUrl();
        target.replace(u':', QStringLiteral("%3A")).replace(u'/', QStringLiteral("%2F"));
        return config.webAppBaseUrl() + pinned::library::kAutoSignInPath + key +
               pinned::library::kAutoSignInTokenParam +
               formquery::encodeComponent(request.token.value_or(QString())) +
               pinned::library::kAutoSignInTargetParam + target + formquery::encodeComponent(content) +
               pinned::library::kAutoSignInTargetPage;
    }
    case DeepLinkRoute::Reader:
        break;
    }
    return config.readerBaseUrl() + content + pinned::library::kReaderFirstPage + key;
}

} // namespace lorevane
