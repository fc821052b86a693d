#include "core/store/byte_text_codec.h"

#include <cstring>

namespace lorevane::store {

namespace {

constexpr char kReplacementLowByte = char(0xFD); // U+FFFD

bool allAscii(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

qsizetype expandBytesToUtf8(const char* in, qsizetype size, char* out)
{
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        // Compressed PDF streams are half high bytes, but text parts run long in ASCII: copy those by words.
        while (i + 8 <= size && allAscii(in + i)) {
            std::memcpy(out, in + i, 8);
            out += 8;
            i += 8;
        }
        const qsizetype end = i + 8 < size ? i + 8 : size;
        for (; i < end; ++i) {
            const auto b = static_cast<std::uint8_t>(in[i]);
            if (b < 0x80) {
                *out++ = char(b);
            } else {
                *out++ = char(0xC0 | (b >> 6));
                *out++ = char(0x80 | (b & 0x3F));
            }
        }
    }
    return out - start;
}

qsizetype Utf8LowByteDecoder::decode(const char* in, qsizetype size, char* out)
{
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        if (m_needed == 0) {
            // What our own files hold: ASCII, and 0xC2/0xC3 pairs. Take those without the general machine.
            while (i + 8 <= size && allAscii(in + i)) {
                std::memcpy(out, in + i, 8);
                out += 8;
                i += 8;
            }
            if (i >= size)
                break;
            const auto b = static_cast<std::uint8_t>(in[i]);
            if (b < 0x80) {
                *out++ = char(b);
                ++i;
                continue;
            }
            if ((b == 0xC2 || b == 0xC3) && i + 1 < size) {
                const auto next = static_cast<std::uint8_t>(in[i + 1]);
                if ((next & 0xC0) == 0x80) {
                    *out++ = char(((b & 0x03) << 6) | (next & 0x3F));
                    i += 2;
                    continue;
                }
            }
            ++i;
            if (b >= 0xC2 && b <= 0xDF) {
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
            continue;
        }

        const auto b = static_cast<std::uint8_t>(in[i]);
        if (b < m_lower || b > m_upper) {
            // The sequence so far is one maximal subpart; b starts afresh, so it is not consumed here.
            *out++ = kReplacementLowByte;
            m_needed = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
            continue;
        }
        ++i;
        m_lower = 0x80;
        m_upper = 0xBF;
        m_codePoint = (m_codePoint << 6) | (b & 0x3F);
        if (--m_needed > 0)
            continue;
        if (m_codePoint <= 0xFFFF) {
            *out++ = char(m_codePoint & 0xFF);
        } else {
            const std::uint32_t v = m_codePoint - 0x10000;
            *out++ = char((0xD800 + (v >> 10)) & 0xFF);
            *out++ = char((0xDC00 + (v & 0x3FF)) & 0xFF);
        }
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
