#include "core/store/byte_text_codec.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace lorevane::store {

namespace {

constexpr char kReplacementLowByte = char(0xFD); // U+FFFD

constexpr qsizetype kBlock = 256;

inline bool isPairLead(char c)
{
    return (static_cast<std::uint8_t>(c) & 0xFE) == 0xC2;
}

// Byte-wise operations on eight bytes at once; byte k of a word is the one at address + k.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

inline std::uint64_t loadWord(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return qFromLittleEndian(w);
}

// 0x80 in each byte of x that is zero, 0 in the others (exact: no carry crosses a byte).
inline std::uint64_t zeroBytes(std::uint64_t x)
{
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// 0x80 in each byte that is 0xC2 or 0xC3.
inline std::uint64_t pairLeads(std::uint64_t w)
{
    return zeroBytes((w ^ 0xC2C2C2C2C2C2C2C2ULL) & 0xFEFEFEFEFEFEFEFEULL);
}

// Decodes a block that holds what our own files hold: ASCII, and 0xC2/0xC3 each followed by one continuation
// byte. Answers the new end of out, or nullptr when the block holds anything else (out's content is then
// garbage and the caller decodes the block the general way). The block must not start with a continuation
// byte.
//
// No branch per byte: the high bytes of a compressed stream come in no order, and mispredicted branches would
// cost more than the work. Eight bytes are classified at once; then every byte stores its candidate and the
// output moves on, except at a lead byte, whose candidate the following continuation byte overwrites.
char* decodeOwnText(const char* p, qsizetype size, char* out)
{
    std::uint64_t bad = 0;
    std::uint64_t prev = 0; // the byte before the current word, in the lowest byte
    qsizetype j = 0;
    for (; j + 8 <= size; j += 8) {
        const std::uint64_t w = loadWord(p + j);
        const std::uint64_t high = w & kHigh;
        if (high == 0 && !(prev & 0x80)) { // plain ASCII, after a character that is complete
            std::memcpy(out, p + j, 8);
            out += 8;
            prev = w >> 56;
            continue;
        }
        const std::uint64_t before = (w << 8) | prev; // byte k holds byte k - 1
        const std::uint64_t continuation = high & ~(w << 1) & kHigh;
        const std::uint64_t lead = pairLeads(w);
        // Each byte is ASCII, a lead, or a continuation; and a continuation exactly where a lead went before.
        bad |= ((~high & kHigh) | lead | continuation) ^ kHigh;
        bad |= continuation ^ pairLeads(before);
        const std::uint64_t takePair = (continuation >> 7) * 0xFF;
        const std::uint64_t paired = ((before & 0x0303030303030303ULL) << 6) | (w & 0x3F3F3F3F3F3F3F3FULL);
        const std::uint64_t value = (paired & takePair) | (w & ~takePair);
        // Byte k goes to out + the number of non-lead bytes before it (a running sum by multiplication), so the
        // eight stores do not wait for one another.
        const std::uint64_t advance = (~lead & kHigh) >> 7;
        const std::uint64_t ends = advance * kOnes;
        const std::uint64_t starts = ends - advance;
        for (int k = 0; k < 8; ++k)
            out[(starts >> (8 * k)) & 0xFF] = char(value >> (8 * k));
        out += ends >> 56;
        prev = w >> 56;
    }
    for (; j < size; ++j) {
        const std::uint64_t c = static_cast<std::uint8_t>(p[j]);
        const std::uint64_t continuation = (c & 0xC0) == 0x80;
        const std::uint64_t lead = (c & 0xFE) == 0xC2;
        bad |= std::uint64_t(continuation != std::uint64_t((prev & 0xFE) == 0xC2));
        bad |= std::uint64_t(!((c < 0x80) | continuation | lead));
        const std::uint64_t takePair = 0 - continuation;
        *out = char(((((prev & 0x03) << 6) | (c & 0x3F)) & takePair) | (c & ~takePair));
        out += 1 - lead;
        prev = c;
    }
    // A lead byte at the very end has to wait for the next piece.
    return bad == 0 && (prev & 0xFE) != 0xC2 ? out : nullptr;
}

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

namespace {

// The UTF-8 form of every byte value, padded to two bytes (an ASCII byte's second byte is never used).
constexpr auto kUtf8OfByte = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = b < 0x80 ? std::array<char, 2>{char(b), 0}
                            : std::array<char, 2>{char(0xC0 | (b >> 6)), char(0x80 | (b & 0x3F))};
    return table;
}();

} // namespace

qsizetype expandBytesToUtf8(const char* in, qsizetype size, char* out)
{
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        // Text parts of a PDF run long in ASCII: copy those by words.
        while (i + 8 <= size && (loadWord(in + i) & kHigh) == 0) {
            std::memcpy(out, in + i, 8);
            out += 8;
            i += 8;
        }
        // Compressed streams are half high bytes in no order, which a branch per byte would mispredict: each
        // byte stores two bytes from the table and the output moves on by one or two, so an ASCII byte's
        // second byte is overwritten by what follows.
        const qsizetype end = i + 64 < size ? i + 64 : size;
        for (; i < end; ++i) {
            const auto b = static_cast<std::uint8_t>(in[i]);
            std::memcpy(out, kUtf8OfByte[b].data(), 2);
            out += 1 + (b >> 7);
        }
    }
    return out - start;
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
    char* const start = out;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype stop = i + kBlock < size ? i + kBlock : size;
        if (m_needed == 0) {
            // A block must not end between a lead byte and its continuation.
            const qsizetype end = isPairLead(in[stop - 1]) ? stop - 1 : stop;
            if (end > i) {
                if (char* next = decodeOwnText(in + i, end - i, out)) {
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
