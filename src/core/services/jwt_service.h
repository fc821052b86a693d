// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace lorevane {

// Reads the reader's user code from a sign-in token. Keeps no state.
class JwtService {
public:
    // The value of "data" → "user" → "code" in the token's middle section: a text unchanged, a number in
    // decimal. The signature and the expiry are not examined. Throws FormatException "Invalid token" when the
    // token is not three "."-separated sections or the code is missing, null or not reachable through JSON
    // objects; the Base64, UTF-8 or JSON decoder's own FormatException when the middle section does not
    // decode.
    static QString decode(const QString& token);
};

} // namespace lorevane
