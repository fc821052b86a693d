// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-address composition from a requested address (a deep link's choice or a reload). The result always
// parses, always carries the platform parameters, never carries user information or a fragment, keeps the
// requested parameters, and keeps a port only on the library's own origin.
#include "core/start_url.h"
#include "core/address_rules.h"
#include "fuzz_support.h"

using namespace lorevane;

namespace {

void check(const Config& config, const QString& requested)
{
    const QString fallback = composeStartUrl(config, std::nullopt);
    const QString composed = composeStartUrl(config, requested);

    const QUrl out(composed, QUrl::StrictMode);
    FUZZ_CHECK(out.isValid(), composed);
    FUZZ_CHECK(!out.isRelative() && !out.host().isEmpty(), composed);
    FUZZ_CHECK(out.userInfo().isEmpty() && !out.hasFragment(), composed);
    FUZZ_CHECK(addressrules::queryParameter(out, QStringLiteral("platform")).has_value(), composed);
    FUZZ_CHECK(addressrules::queryParameter(out, QStringLiteral("os")).has_value(), composed);

    const QUrl in(requested, QUrl::StrictMode);
    if (!in.isValid() || in.isRelative() || in.host().isEmpty()) {
        FUZZ_CHECK(composed == fallback, composed);
        return;
    }
    FUZZ_CHECK(out.scheme() == in.scheme(), composed);
    FUZZ_CHECK(out.host() == in.host(), composed);
    FUZZ_CHECK(out.path() == in.path(), composed);
    const QHash<QString, QString> outParameters = fuzz::parametersOf(out);
    for (const formquery::Entry& entry : addressrules::queryParameters(in)) {
        const auto found = outParameters.constFind(entry.first);
        FUZZ_CHECK(found != outParameters.cend() && *found == entry.second, composed);
    }
    if (out.port() >= 0) {
        const QUrl origin(config.libraryOrigin());
        FUZZ_CHECK(out.host() == origin.host() && out.scheme() == origin.scheme() && out.port() == in.port(),
                   composed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The production layout (default port) and the loopback one the simulator build uses (explicit port).
    static const Config loopback(QStringLiteral("http://127.0.0.1:18765"),
                                 QStringLiteral("http://localhost:18765/web/public/reader/"),
                                 QStringLiteral("localhost"));
    const QString requested = fuzz::textOf(data, size);
    check(fuzz::config(), requested);
    check(loopback, requested);
    return 0;
}
