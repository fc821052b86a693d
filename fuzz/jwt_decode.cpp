// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading the user code out of a sign-in token. Arbitrary text may only fail with FormatException, whose message
// never repeats the token; and any text put in as a code comes back out of a token built around it.
#include "core/errors.h"
#include "core/services/jwt_service.h"
#include "fuzz_support.h"

#include <nlohmann/json.hpp>

using namespace lorevane;

namespace {

QString tokenCarrying(const QString& code)
{
    const nlohmann::ordered_json payload = {{"data", {{"user", {{"code", code.toStdString()}}}}}};
    const QByteArray middle = QByteArray::fromStdString(payload.dump())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(middle) + QStringLiteral(".c2ln");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::textOf(data, size);
    try {
        const QString code = JwtService::decode(text);
        // Only the middle section is read: the same token with another signature gives the same code.
        const qsizetype lastDot = text.lastIndexOf(u'.');
        FUZZ_CHECK(JwtService::decode(text.left(lastDot) + QStringLiteral(".x")) == code);
    } catch (const FormatException& e) {
        FUZZ_CHECK(fuzz::isKnownDecodeMessage(e.message()), e.message());
    }

    const QString decoded = JwtService::decode(tokenCarrying(text));
    FUZZ_CHECK(decoded == text, decoded);
    return 0;
}
