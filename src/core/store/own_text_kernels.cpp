// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/own_text_kernels.h"

#include "core/store/byte_words.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#endif

namespace lorevane::store::detail {

namespace {

// The bytes from j on, one at a time (without a branch per byte), after the wider loops; prev is the byte
// before j and bad what those loops found.
inline char* decodeOwnTextTail(const char* p, qsizetype j, qsizetype size, char* out, std::uint64_t prev,
                               std::uint64_t bad)
{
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

// No branch per byte: the high bytes of a compressed stream come in no order, and mispredicted branches would
// cost more than the work. Eight bytes are classified at once; then each byte is stored at its place in the
// output, which moves on at every byte but a lead byte.
char* decodeOwnTextPortable(const char* p, qsizetype size, char* out)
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
        // Byte k goes to out + the number of non-lead bytes before it (a running sum by multiplication), so
        // the eight stores do not wait for one another.
        const std::uint64_t advance = (~lead & kHigh) >> 7;
        const std::uint64_t ends = advance * kOnes;
        const std::uint64_t starts = ends - advance;
        for (int k = 0; k < 8; ++k)
            out[(starts >> (8 * k)) & 0xFF] = char(value >> (8 * k));
        out += ends >> 56;
        prev = w >> 56;
    }
    return decodeOwnTextTail(p, j, size, out, prev, bad);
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

qsizetype expandPortable(const char* in, qsizetype size, char* out)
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

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LOREVANE_HAVE_SSSE3_KERNEL 1

// For each 8-bit mask of lead bytes: the indices of the other bytes, in order, for pshufb (0x80 = zero), and
// the same for the upper half of a 16-byte register.
struct ShuffleTables {
    alignas(16) std::array<std::array<std::uint8_t, 8>, 256> low{};
    alignas(16) std::array<std::array<std::uint8_t, 8>, 256> high{};
    std::array<std::uint8_t, 256> kept{};
};

constexpr ShuffleTables kShuffles = [] {
    ShuffleTables t;
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            if (!(mask & (1 << k))) {
                t.low[mask][n] = std::uint8_t(k);
                t.high[mask][n] = std::uint8_t(k + 8);
                ++n;
            }
        }
        for (int k = n; k < 8; ++k)
            t.low[mask][k] = t.high[mask][k] = 0x80;
        t.kept[mask] = std::uint8_t(n);
    }
    return t;
}();

// Sixteen bytes at a time: compare, add, and drop the lead bytes with one shuffle per half. Each half stores
// eight bytes; the output moves on by the bytes kept, so the rest is overwritten by what follows.
__attribute__((target("ssse3"))) char* decodeOwnTextSsse3(const char* p, qsizetype size, char* out)
{
    const __m128i top2 = _mm_set1_epi8(char(0xC0));
    const __m128i continuationBits = _mm_set1_epi8(char(0x80));
    const __m128i leadMask = _mm_set1_epi8(char(0xFE));
    const __m128i leadBits = _mm_set1_epi8(char(0xC2));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i c3Adds = _mm_set1_epi8(0x40);
    const __m128i allOnes = _mm_set1_epi8(char(0xFF));
    __m128i previous = _mm_setzero_si128();
    __m128i previousLead = _mm_setzero_si128();
    __m128i bad = _mm_setzero_si128();
    qsizetype j = 0;
    for (; j + 16 <= size; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i before = _mm_alignr_epi8(v, previous, 15); // byte k holds byte k - 1
        const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(v, top2), continuationBits);
        const __m128i lead = _mm_cmpeq_epi8(_mm_and_si128(v, leadMask), leadBits);
        const __m128i ascii = _mm_cmpgt_epi8(v, allOnes); // as signed bytes: not negative
        // Each byte is ASCII, a lead, or a continuation; and a continuation exactly where a lead went before.
        bad = _mm_or_si128(bad, _mm_xor_si128(continuation, _mm_alignr_epi8(lead, previousLead, 15)));
        bad = _mm_or_si128(bad,
                           _mm_andnot_si128(_mm_or_si128(_mm_or_si128(ascii, continuation), lead), allOnes));
        // After 0xC2 the continuation byte is the character; after 0xC3 it is 0x40 more.
        const __m128i afterC3 = _mm_cmpeq_epi8(_mm_and_si128(before, one), one);
        const __m128i value = _mm_add_epi8(v, _mm_and_si128(_mm_and_si128(continuation, afterC3), c3Adds));
        const unsigned leads = unsigned(_mm_movemask_epi8(lead));
        const unsigned low = leads & 0xFF;
        const unsigned high = leads >> 8;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                                     kShuffles.low[low].data()))));
        out += kShuffles.kept[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(value, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                                     kShuffles.high[high].data()))));
        out += kShuffles.kept[high];
        previous = v;
        previousLead = lead;
    }
    const std::uint64_t prev = j > 0 ? static_cast<std::uint8_t>(p[j - 1]) : 0;
    return decodeOwnTextTail(p, j, size, out, prev, std::uint64_t(_mm_movemask_epi8(bad)));
}
// For each 8-bit mask of high bytes: which bytes of eight interleaved (first, second) pairs to keep, in
// order: every first byte, and the second byte of each high byte.
struct ExpandTables {
    alignas(16) std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
    std::array<std::uint8_t, 256> length{};
};

constexpr ExpandTables kExpands = [] {
    ExpandTables t;
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            t.shuffle[mask][n++] = std::uint8_t(2 * k);
            if (mask & (1 << k))
                t.shuffle[mask][n++] = std::uint8_t(2 * k + 1);
        }
        for (int k = n; k < 16; ++k)
            t.shuffle[mask][k] = 0x80;
        t.length[mask] = std::uint8_t(n);
    }
    return t;
}();

// Sixteen bytes at a time: both UTF-8 bytes of every byte are computed, interleaved, and the second bytes of
// the ASCII ones dropped with one shuffle per half. Each half stores sixteen bytes; the output moves on by
// the bytes kept, so the rest is overwritten by what follows.
__attribute__((target("ssse3"))) qsizetype expandSsse3(const char* in, qsizetype size, char* out)
{
    const __m128i low2 = _mm_set1_epi8(0x03);
    const __m128i low6 = _mm_set1_epi8(0x3F);
    const __m128i lead = _mm_set1_epi8(char(0xC0));
    const __m128i continuation = _mm_set1_epi8(char(0x80));
    char* const start = out;
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (high == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 16;
            continue;
        }
        const __m128i isHigh = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i leadByte = _mm_or_si128(lead, _mm_and_si128(_mm_srli_epi16(v, 6), low2));
        const __m128i first = _mm_or_si128(_mm_and_si128(isHigh, leadByte), _mm_andnot_si128(isHigh, v));
        const __m128i second = _mm_or_si128(continuation, _mm_and_si128(v, low6));
        const unsigned lowMask = high & 0xFF;
        const unsigned highMask = high >> 8;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_unpacklo_epi8(first, second),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kExpands.shuffle[lowMask].data()))));
        out += kExpands.length[lowMask];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_unpackhi_epi8(first, second),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kExpands.shuffle[highMask].data()))));
        out += kExpands.length[highMask];
    }
    return (out - start) + expandPortable(in + i, size - i, out);
}
#endif

} // namespace

OwnTextKernel ssse3OwnTextKernel()
{
#ifdef LOREVANE_HAVE_SSSE3_KERNEL
    if (__builtin_cpu_supports("ssse3"))
        return &decodeOwnTextSsse3;
#endif
    return nullptr;
}

OwnTextKernel bestOwnTextKernel()
{
    if (OwnTextKernel kernel = ssse3OwnTextKernel())
        return kernel;
    return &decodeOwnTextPortable;
}

ExpandKernel ssse3ExpandKernel()
{
#ifdef LOREVANE_HAVE_SSSE3_KERNEL
    if (__builtin_cpu_supports("ssse3"))
        return &expandSsse3;
#endif
    return nullptr;
}

ExpandKernel bestExpandKernel()
{
    if (ExpandKernel kernel = ssse3ExpandKernel())
        return kernel;
    return &expandPortable;
}

} // namespace lorevane::store::detail
