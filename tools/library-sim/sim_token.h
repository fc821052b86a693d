// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim::token {

// A sign-in token shaped like the library's: Base64url header.payload.signature, HS256-looking header,
// payload
// {"data":{"user":{"code":...,"name":...}}}. The signature is random bytes: nobody checks it.
std::string makeSignIn(const std::string& readerCode, bool numericCode, const std::string& name);

// The reader code carried by a token (a JSON text, or an integer written in decimal), or nothing when the
// token is not three Base64url sections with a JSON object payload holding data.user.code.
std::optional<std::string> readerCode(std::string_view token);

// What the request log shows instead of a secret: "sha256:" and the first 12 hex digits of its SHA-256.
std::string fingerprint(std::string_view secret);

// Random URL-safe text from the system's secure source (read tokens, session ids).
std::string random(int bytes);

// Lowercase hex of random bytes from the same source (the control secret).
std::string randomHex(int bytes);

// Whether presented equals expected, in a time that depends only on expected's length, so that a caller
// cannot find a secret one character at a time.
bool equalInConstantTime(std::string_view presented, std::string_view expected);

} // namespace sim::token
