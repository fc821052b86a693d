// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Deep-link routing: link text → request → chosen page → address. The input is the link, optionally followed by
// a line break and the stored sign-in token. Token comparisons go through the real token decoder; its failures
// must route to the reader and be described without the token.
#include "core/address_rules.h"
#include "core/deep_link_routing.h"
#include "core/errors.h"
#include "core/form_query.h"
#include "core/services/jwt_service.h"
#include "fuzz_support.h"

using namespace lorevane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = fuzz::textOf(data, size);
    const qsizetype newline = input.indexOf(u'\n');
    const QString linkText = newline < 0 ? input : input.left(newline);
    const std::optional<QString> stored = newline < 0 ? std::nullopt : std::optional(input.mid(newline + 1));

    // As the deep-link channel hands links on: only those that parse strictly and have a scheme.
    const QUrl link(linkText, QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty())
        return 0;

    const std::optional<DeepLinkRequest> request = readDeepLink(link);
    const bool ours = link.scheme().compare(u"lorevane", Qt::CaseInsensitive) == 0 &&
                      link.host().compare(u"baca", Qt::CaseInsensitive) == 0;
    const std::optional<QString> content = addressrules::queryParameter(link, QStringLiteral("content"));
    FUZZ_CHECK(request.has_value() == (ours && content.has_value()));
    if (!request)
        return 0;
    FUZZ_CHECK(request->content == *content);
    FUZZ_CHECK(request->token == addressrules::queryParameter(link, QStringLiteral("token")));

    const DeepLinkDecision decision = decideDeepLinkRoute(stored, *request, &JwtService::decode);
    if (decision.decodeError) {
        FUZZ_CHECK(stored.has_value());
        FUZZ_CHECK(decision.route == DeepLinkRoute::Reader);
        const QString prefix = QStringLiteral("FormatException: ");
        FUZZ_CHECK(decision.decodeError->startsWith(prefix), *decision.decodeError);
        FUZZ_CHECK(fuzz::isKnownDecodeMessage(decision.decodeError->mid(prefix.size())),
                   *decision.decodeError);
    }
    const bool anyToken = stored || (request->token && *request->token != u"null");
    FUZZ_CHECK((decision.route == DeepLinkRoute::SignIn) == !anyToken);

    const QString key = QStringLiteral("0b5e9c3a-2f47-4d8e-9a61-7c3f0e2d1b84");
    const QString address = deepLinkAddress(fuzz::config(), decision.route, *request, key);
    // Whatever the link carries, the page opened is on the library's own web host, the content is exactly one
    // path segment (and, inside "targetUrl", one segment of the second host's reader), and the address has no
    // parameter the link did not get from us.
    const QUrl opened(address, QUrl::StrictMode);
    FUZZ_CHECK(opened.isValid(), address);
    FUZZ_CHECK(opened.scheme() == u"https", address);
    FUZZ_CHECK(opened.host() == fuzz::config().libraryWebHost(), address);
    FUZZ_CHECK(!opened.hasFragment(), address);
    const QList<formquery::Entry> query = formquery::decode(opened.query(QUrl::FullyEncoded));
    FUZZ_CHECK(query.last().first == u"key" || decision.route == DeepLinkRoute::AutoSignIn, address);
    const QString segment = formquery::encodePathSegment(request->content);
    switch (decision.route) {
    case DeepLinkRoute::SignIn:
        FUZZ_CHECK(query.size() == 1, address);
        break;
    case DeepLinkRoute::Reader:
        FUZZ_CHECK(query.size() == 1, address);
        FUZZ_CHECK(opened.path(QUrl::FullyEncoded) ==
                       QUrl(fuzz::config().readerBaseUrl()).path() + segment + "/0",
                   address);
        break;
    case DeepLinkRoute::AutoSignIn: {
        FUZZ_CHECK(query.size() == 3, address);
        FUZZ_CHECK(query[1].second == request->token.value_or(QString()), address);
        const QUrl target(query[2].second, QUrl::StrictMode);
        FUZZ_CHECK(target.host() == QUrl(fuzz::config().altReaderBaseUrl()).host(), address);
        FUZZ_CHECK(target.path(QUrl::FullyEncoded) ==
                       QUrl(fuzz::config().altReaderBaseUrl()).path() + segment + "/0",
                   address);
        break;
    }
    }
    return 0;
}
