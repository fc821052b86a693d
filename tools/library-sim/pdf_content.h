// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

// The bytes of one book as served. A book is a small generated PDF, optionally grown to a requested size by
// an incremental update that adds one unreferenced stream object of filler bytes. Only the small parts live
// in memory; the filler is computed from its offset, so a book of a gibibyte costs nothing to hold or to
// start.
class PdfContent {
public:
    explicit PdfContent(std::string pdf);

    // The PDF grown to about targetSize bytes (never smaller than the PDF itself). Throws std::runtime_error
    // when the PDF's trailer cannot be read.
    static std::shared_ptr<const PdfContent> padded(std::string pdf, std::uint64_t targetSize);

    std::uint64_t size() const { return m_head.size() + m_fillerSize + m_tail.size(); }

    // Copies n bytes starting at offset into out; offset + n must not exceed size().
    void copy(std::uint64_t offset, char* out, std::size_t n) const;

    std::string readAll() const;

private:
    std::string m_head; // the PDF, then the filler object's header
    std::uint64_t m_fillerSize = 0;
    std::string m_tail; // end of the filler object, its cross-reference section and trailer
};

} // namespace sim
