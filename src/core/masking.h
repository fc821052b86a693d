// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include "core/pinned_strings.h"

// The one place where secrets are hidden before a line reaches the log: sign-in tokens and read tokens in
// addresses, headers and bodies. Every logger of the system passes its text through here.
namespace lorevane::masking {

inline constexpr const char* kMask = pinned::log::kMask;

// Values of the "token" and "auth_token" query parameters, and the read token in an "api/get-content/" path.
QString maskUrl(const QString& url);

// A header value as it may be logged: "Authorization" keeps only its scheme ("Bearer ***"); "Cookie",
// "Set-Cookie", "uid" and "uid2" are hidden whole.
QString maskHeader(const QString& name, const QString& value);

// Everything above applied to free text (bodies, error descriptions, any log line): "token"/"auth_token" and
// "key"/"iv" JSON members, bearer credentials, cookie and uid header lines, address parameters, anything shaped
// like a JSON Web Token or like a book's key or IV (Base64 of 32 or 16 bytes).
QString maskText(const QString& text);

// Exact values known to be secret (a sign-in token, a read token) hidden wherever they occur, raw or
// percent-encoded. Empty values are ignored.
QString maskValues(const QString& text, const QStringList& secrets);

} // namespace lorevane::masking
