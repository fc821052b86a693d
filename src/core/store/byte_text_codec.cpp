// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/byte_text_codec.h"

#include "core/store/byte_words.h"
#include "core/store/own_text_kernels.h"

#include <cstring>

namespace lorevane::store {

using namespace detail;

namespace {

constexpr char kReplacementLowByte = char(0xFD); // U+FFFD

constexpr qsizetype kBlock = 256;

} // namespace

qsizetype countHighBytes(const char* in, qsizetype size)
{
    // Each byte lane of acc counts the high bytes of its lane (up to 255 words at a time); the lanes are then
    // added up by halves.
    constexpr std::uint64_t kLanePairs = 0x00FF00FF00FF00FFULL;
    qsizetype count = 0;
    qsizetype i = 0;
    while (i + 8 <= size) {
        std::uint64_t acc = 0;
        for (int words = 0; words < 255 && i + 8 <= size; ++words, i += 8)
            acc += (loadWord(in + i) & kHigh) >> 7;
        const std::uint64_t pairs = (acc & kLanePairs) + ((acc >> 8) & kLanePairs);
        count += qsizetype((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; i < size; ++i)
        count += static_cast<std::uint8_t>(in[i]) >> 7;
    return count;
}

qsizetype expandBytesToUtf8(const char* in, qsizetype size, char* out)
{
    static const ExpandKernel kernel = bestExpandKernel();
    return kernel(in, size, out);
}

// Inline, so that the per-byte loop below does not go through a call (the library is built as PIC).
inline qsizetype Utf8LowByteDecoder::step(std::uint8_t b, char*& out)
{
    if (m_needed == 0) {
        if (b < 0x80) {
            *out++ = char(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_needed = 1;
            m_codePoint = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // E0 must not start an overlong form, ED must not encode a surrogate.
            m_lower = b == 0xE0 ? 0xA0 : 0x80;
            m_upper = b == 0xED ? 0x9F : 0xBF;
            m_needed = 2;
            m_codePoint = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 must not start an overlong form, F4 must stay at or below U+10FFFF.
            m_lower = b == 0xF0 ? 0x90 : 0x80;
            m_upper = b == 0xF4 ? 0x8F : 0xBF;
            m_needed = 3;
            m_codePoint = b & 0x07;
        } else {
            *out++ = kReplacementLowByte; // a stray continuation byte, C0, C1 or F5..FF
        }
        return 1;
    }

    if (b < m_lower || b > m_upper) {
        // The sequence so far is one maximal subpart; b starts afresh, so it is not consumed here.
        *out++ = kReplacementLowByte;
        m_needed = 0;
        m_lower = 0x80;
        m_upper = 0xBF;
        return 0;
    }
    m_lower = 0x80;
    m_upper = 0xBF;
    m_codePoint = (m_codePoint << 6) | (b & 0x3F);
    if (--m_needed > 0)
        return 1;
    if (m_codePoint <= 0xFFFF) {
        *out++ = char(m_codePoint & 0xFF);
    } else {
        const std::uint32_t v = m_codePoint - 0x10000;
        *out++ = char((0xD800 + (v >> 10)) & 0xFF);
        *out++ = char((0xDC00 + (v & 0x3FF)) & 0xFF);
    }
    return 1;
}

qsizetype Utf8LowByteDecoder::decode(const char* in, qsizetype size, char* out)
{
    static const detail::OwnTextKernel kernel = detail::bestOwnTextKernel();
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype stop = i + kBlock < size ? i + kBlock : size;
        if (m_needed == 0) {
            // A block must not end between a lead byte and its continuation.
            const qsizetype end = isPairLead(in[stop - 1]) ? stop - 1 : stop;
            if (end > i) {
                if (char* next = kernel(in + i, end - i, out)) {
                    out = next;
                    i = end;
                    continue;
                }
            }
        }
        // Anything else (damaged files, characters the book format never makes) goes through the general
        // machine, a block at a time so that the fast path gets its chance again afterwards.
        while (i < stop)
            i += step(static_cast<std::uint8_t>(in[i]), out);
    }
    return out - start;
}

qsizetype Utf8LowByteDecoder::finish(char* out)
{
    if (m_needed == 0)
        return 0;
    m_needed = 0;
    m_lower = 0x80;
    m_upper = 0xBF;
    *out = kReplacementLowByte;
    return 1;
}

} // namespace lorevane::store
