// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace lorevane {

class Config;

// What an accepted deep link asks for: lorevane://baca?content=<code>[&token=<sign-in token>].
struct DeepLinkRequest {
    QString content;
    std::optional<QString> token;
};

// The request of a link with the scheme "lorevane" and the host "baca" (any case) and a "content" parameter
// (empty allowed); nothing for any other link, nor for a content of "." or "..".
std::optional<DeepLinkRequest> readDeepLink(const QUrl& address);

enum class DeepLinkRoute { SignIn, AutoSignIn, Reader };

struct DeepLinkDecision {
    DeepLinkRoute route = DeepLinkRoute::SignIn;
    // Set when the user codes could not be compared: the text after "Error decoding tokens: ".
    std::optional<QString> decodeError;
};

using UserCodeDecoder = std::function<QString(const QString& token)>;

// Which page a link opens, from the stored sign-in token and the link's token. The decoder reads a token's user
// code and throws for anything that is not a well-formed token.
DeepLinkDecision decideDeepLinkRoute(const std::optional<QString>& storedToken,
                                     const DeepLinkRequest& request, const UserCodeDecoder& decodeUserCode);

// The address of the chosen page. The content goes in as one path segment (inside "targetUrl" too) and the
// token as one query value.
QString deepLinkAddress(const Config& config, DeepLinkRoute route, const DeepLinkRequest& request,
                        const QString& key);

} // namespace lorevane
