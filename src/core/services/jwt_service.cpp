// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/jwt_service.h"

#include "core/errors.h"
#include "core/json_text.h"
#include "core/pinned_strings.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

namespace lorevane {

namespace {

// Extracts the reader's code from the middle section of a token. That section is decoded from
// Base64, checked as UTF-8, parsed as JSON and then descended object by object, and a failure at
// any stage leaves as an exception, so a caller never gets a partial answer.
[[noreturn]] void invalidToken() { throw FormatException(pinned::error::kInvalidToken); }

// Either Base64 alphabet, "=" padding optional.
QByteArray decodeBase64Url(const QString& section)
{
    for (const QChar c : section) {
        // Tested before toLatin1, which would replace characters outside Latin-1 and hide the real
        // cause.
        if (c.unicode() > 0x7F)
            throw FormatException(pinned::error::kInvalidBase64Character);
    }
    QByteArray text = section.toLatin1();
    text.replace('+', '-').replace('/', '_');
    while (text.endsWith('='))
        text.chop(1);
    // Qt decodes a dangling single character to nothing instead of refusing it.
    if (text.size() % 4 == 1)
        throw FormatException(pinned::error::kInvalidBase64Length);
    // The remainder is 0, 2 or 3 here, so 6 characters gain two "=" and 7 gain one.
    while (text.size() % 4 != 0)
        text.append('=');
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throw FormatException(pinned::error::kInvalidBase64);
    return std::move(result.decoded);
}

void requireUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    if (decoder.hasError())
        throw FormatException(pinned::error::kInvalidUtf8);
}

// Returns a reference into value, so decode keeps payload alive for the whole chain of calls.
const Json& member(const Json& value, const char* key)
{
    if (!value.is_object())
        invalidToken();
    const auto it = value.find(key);
    if (it == value.end() || it->is_null())
        invalidToken();
    return *it;
}

} // namespace

QString JwtService::decode(const QString& token)
{
    // Empty sections are kept: "a..c" counts as three sections and "a.b" as two.
    const QStringList sections = token.split(u'.');
    if (sections.size() != 3)
        invalidToken();

    const QByteArray payloadBytes = decodeBase64Url(sections.at(1));
    requireUtf8(payloadBytes);
    const Json payload = parseJsonText(payloadBytes);

    const Json& code =
        member(member(member(payload, pinned::library::kTokenData), pinned::library::kTokenUser),
               pinned::library::kTokenUserCode);
    if (code.is_string()) {
        const auto& s = code.get_ref<const std::string&>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // dump turns 42 into "42"; a boolean, an array or an object falls through to invalidToken.
    if (code.is_number_integer() || code.is_number_unsigned() || code.is_number_float())
        return QString::fromStdString(code.dump());
    invalidToken();
}

} // namespace lorevane
