// Deep-link routing: link text → request → chosen page → address. The input is the link, optionally followed by
// a line break and the stored sign-in token. Token comparisons go through the real token decoder; its failures
// must route to the reader and be described without the token.
#include "core/address_rules.h"
#include "core/deep_link_routing.h"
#include "core/errors.h"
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
    // Content and token go in unencoded, so they may move the key into a fragment; but whatever the link
    // carries, the page opened is on the library's own web host.
    const QUrl opened(address);
    FUZZ_CHECK(opened.scheme() == u"https", address);
    FUZZ_CHECK(opened.host() == fuzz::config().libraryWebHost(), address);
    return 0;
}
