// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_token.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace sim::token {

namespace {

// Makes and reads the sign-in tokens and produces the random values used as secrets, without
// keeping any state. makeSignIn joins a header, a payload and a random third section; readerCode
// takes such a text apart again and looks only at its shape and the code inside, not at the
// signature or the expiry time. A numeric code and a text code both come back as text, so callers
// handle one form.
constexpr auto kUrlOptions = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

std::string encode(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64(kUrlOptions).toStdString();
}

bool isBase64UrlSection(std::string_view s)
{
    if (s.empty())
        return false;
    // Padding is allowed only at the end: "QUI=" passes, "Q=UI" does not, and a section of nothing
    // but = is refused as empty.
    while (!s.empty() && s.back() == '=')
        s.remove_suffix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

} // namespace

std::string makeSignIn(const std::string& readerCode, bool numericCode, const std::string& name)
{
    nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    nlohmann::ordered_json user;
    // readerCode must then be a decimal number, as std::stoll throws otherwise. Leading zeros are
    // lost: "007" is carried as 7 and read back as "7".
    if (numericCode)
        user["code"] = std::stoll(readerCode);
    else
        user["code"] = readerCode;
    user["name"] = name;
    const auto now = QDateTime::currentSecsSinceEpoch();
    nlohmann::ordered_json payload = {{"iss", "perpustakaan-digital-sim"},
                                      {"iat", now},
                                      {"exp", now + 30LL * 24 * 3600},
                                      {"data", {{"user", user}}}};
    // random already answers Base64url text, so it is not encoded again; 32 bytes give 43
    // characters.
    return encode(header.dump()) + "." + encode(payload.dump()) + "." + random(32);
}

std::optional<std::string> readerCode(std::string_view token)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Keeps empty parts, so "a..b" yields three parts and fails on the empty middle one instead of
    // passing as two.
    while (true) {
        const auto dot = token.find('.', start);
        parts.push_back(
            token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), isBase64UrlSection))
        return std::nullopt;
    // A string_view has no terminating zero, hence the explicit length. The abort option makes
    // malformed Base64 fail, where the default would skip bad characters.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(parts[1].data(), qsizetype(parts[1].size())),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value, which is_object() rejects
    // along with arrays and plain values.
    const auto payload = nlohmann::json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (!payload.is_object())
        return std::nullopt;
    const auto data = payload.find("data");
    if (data == payload.end() || !data->is_object())
        return std::nullopt;
    const auto user = data->find("user");
    if (user == data->end() || !user->is_object())
        return std::nullopt;
    const auto code = user->find("code");
    if (code == user->end())
        return std::nullopt;
    if (code->is_string())
        return code->get<std::string>();
    // An integer 1024 becomes "1024". Fractions, booleans and null fall through to no result.
    if (code->is_number_integer())
        return code->dump();
    return std::nullopt;
}

// The same secret always gives the same mark, so log entries can be matched without showing it.
std::string fingerprint(std::string_view secret)
{
    const auto hash = QCryptographicHash::hash(QByteArrayView(secret.data(), qsizetype(secret.size())),
                                               QCryptographicHash::Sha256);
    return "sha256:" + hash.toHex().left(12).toStdString();
}

// Three bytes become four characters, so 24 bytes give 32 characters; without padding the text
// fits URLs and cookies as it is.
std::string random(int bytes)
{
    QByteArray raw;
    raw.reserve(bytes);
    for (int i = 0; i < bytes; ++i)
        raw.append(char(QRandomGenerator::system()->bounded(256)));
    return raw.toBase64(kUrlOptions).toStdString();
}

// Two characters for each byte, so 16 bytes give 32.
std::string randomHex(int bytes)
{
    QByteArray raw;
    raw.reserve(bytes);
    for (int i = 0; i < bytes; ++i)
        raw.append(char(QRandomGenerator::system()->bounded(256)));
    return raw.toHex().toStdString();
}

bool equalInConstantTime(std::string_view presented, std::string_view expected)
{
    // A difference in length is noted first. The loop reads missing characters as 0, and without
    // this note a short text could match an expected one that ends in zero bytes.
    unsigned diff = presented.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char p = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
        // Differences are gathered with OR and the loop never leaves early, since an early exit
        // would show how many leading characters were right.
        diff |= p ^ static_cast<unsigned char>(expected[i]);
    }
    return diff == 0;
}

} // namespace sim::token
