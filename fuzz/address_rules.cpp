// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browser screen's address rules on addresses the web view reports: the bookshelf rewrite, the sign-in token
// capture and the sign-out match, and the masking of the address in the log line written for each of them.
#include "core/address_rules.h"
#include "core/errors.h"
#include "core/masking.h"
#include "fuzz_support.h"

using namespace lorevane;

namespace {

const QStringList kCodes = {QStringLiteral("BK-0001"), QStringLiteral("a b&c=d,é")};

void checkBookshelfRewrite(const QUrl& url)
{
    const QString rewritten = addressrules::withDownloadedBooks(url, kCodes);
    const QUrl next = addressrules::parseAddress(rewritten);
    const addressrules::BookshelfCheck before = addressrules::checkBookshelf(url);
    const addressrules::BookshelfCheck after = addressrules::checkBookshelf(next);
    // The reload carries the list, so the rule does not fire again for it: no reload loop.
    FUZZ_CHECK(!after.needsDownloadedBooks(), rewritten);
    FUZZ_CHECK(after.downloadedBooks == kCodes.join(u','), rewritten);
    FUZZ_CHECK(after.pathEndsWithBookshelf == before.pathEndsWithBookshelf, rewritten);
    FUZZ_CHECK(next.host() == url.host() && next.port() == url.port() && next.scheme() == url.scheme(),
               rewritten);
    FUZZ_CHECK(next.fragment(QUrl::FullyEncoded) == url.fragment(QUrl::FullyEncoded), rewritten);

    // Every other parameter keeps its value.
    const QHash<QString, QString> nextParameters = fuzz::parametersOf(next);
    for (const formquery::Entry& entry : addressrules::queryParameters(url)) {
        if (entry.first != u"downloaded_books") {
            const auto found = nextParameters.constFind(entry.first);
            FUZZ_CHECK(found != nextParameters.cend() && *found == entry.second, rewritten);
        }
    }
}

// What the log shows of an address must not carry a token parameter's value.
void checkMasked(const QString& text, const QUrl& url)
{
    const QString masked = masking::maskUrl(text);
    const QUrl maskedUrl(masked);
    for (const QString& name : {QStringLiteral("token"), QStringLiteral("auth_token")}) {
        const std::optional<QString> value = addressrules::queryParameter(url, name);
        if (!value || value->isEmpty() || *value == QLatin1String(masking::kMask))
            continue;
        // Gone is as good as hidden: a "token=" earlier in the path may mask on across the "?", and the masked
        // text then splits into other parameters (an empty one shows nothing either).
        const std::optional<QString> shown = addressrules::queryParameter(maskedUrl, name);
        FUZZ_CHECK(!shown || shown->isEmpty() || *shown == QLatin1String(masking::kMask), masked);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = fuzz::textOf(data, size);
    QUrl url;
    try {
        url = addressrules::parseAddress(input);
    } catch (const FormatException&) {
        return 0;
    }
    // The screen works on the address text of the QUrl the web view reports; that text reads back as itself.
    const QString text = addressrules::addressText(url);
    FUZZ_CHECK(addressrules::addressText(addressrules::parseAddress(text)) == text, text);

    checkBookshelfRewrite(url);
    checkMasked(text, url);

    const Config& config = fuzz::config();
    const std::optional<QString> token = addressrules::signInToken(config, url);
    if (token) {
        FUZZ_CHECK(config.isLibraryWebOrigin(url) && !token->isEmpty());
        FUZZ_CHECK(token == addressrules::queryParameter(url, QStringLiteral("token")));
    }
    if (addressrules::isSignOutAddress(config, url))
        FUZZ_CHECK(config.isLibraryWebOrigin(url) && url.path(QUrl::FullyEncoded).contains(u"/logout"));
    if (addressrules::isWebAppHomePath(url))
        FUZZ_CHECK(!addressrules::checkBookshelf(url).pathEndsWithBookshelf);
    return 0;
}
