// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtEndian>

#include <cstdint>
#include <cstring>

// Byte-wise operations on eight bytes at once, for the text step of the book format.
namespace lorevane::store::detail {

// Byte k of a word is the one at address + k, whatever the machine's byte order.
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
inline std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

// 0x80 in each byte that is 0xC2 or 0xC3.
inline std::uint64_t pairLeads(std::uint64_t w)
{
    return zeroBytes((w ^ 0xC2C2C2C2C2C2C2C2ULL) & 0xFEFEFEFEFEFEFEFEULL);
}

inline bool isPairLead(char c) { return (static_cast<std::uint8_t>(c) & 0xFE) == 0xC2; }

} // namespace lorevane::store::detail
