// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <cstdint>

// The text step of the encrypted book file: a book's bytes are taken as characters U+0000..U+00FF and encoded
// as UTF-8 before encryption; on the way back the UTF-8 is decoded (malformed input replaced, never refused)
// and each UTF-16 code unit is kept as its low eight bits. For bytes that went the first way this is the
// identity.
namespace lorevane::store {

// The number of bytes of 0x80 or more: what the UTF-8 form adds to the length.
qsizetype countHighBytes(const char* in, qsizetype size);

// Writes the UTF-8 form of in[0..size) to out, which must have room for 2 * size bytes; answers the bytes
// written. A byte below 0x80 stays as it is, any other becomes 0xC2 or 0xC3 and a continuation byte.
qsizetype expandBytesToUtf8(const char* in, qsizetype size, char* out);

// Decodes UTF-8 given in pieces of any size, as if it were given whole. Each maximal subpart of an ill-formed
// sequence (the longest prefix of a well-formed sequence, or else one byte) becomes one U+FFFD, written as
// 0xFD; a character above U+FFFF becomes a surrogate pair, written as two bytes.
//
// Written out rather than taken from QStringDecoder: Qt's decoder replaces each byte of a truncated sequence
// separately ("E1 80 41" gives two U+FFFD) and drops input when a bad sequence is split between pieces.
class Utf8LowByteDecoder {
public:
    // Room decode() may need in out for an input of size bytes.
    static constexpr qsizetype maxOutput(qsizetype size) { return size + 4; }

    // Decodes the next piece; answers the bytes written to out (at most maxOutput(size)).
    qsizetype decode(const char* in, qsizetype size, char* out);
    // Ends the input: a sequence left incomplete becomes one U+FFFD. Answers the bytes written (0 or 1).
    qsizetype finish(char* out);

private:
    // One byte through the general machine; answers 1 when it was consumed, 0 when it must be given again.
    qsizetype step(std::uint8_t b, char*& out);

    std::uint32_t m_codePoint = 0;
    int m_needed = 0;
    std::uint8_t m_lower = 0x80;
    std::uint8_t m_upper = 0xBF;
};

} // namespace lorevane::store
