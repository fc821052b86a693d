// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pdf_content.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <regex>
#include <stdexcept>

namespace sim {

namespace {

// Grows a small PDF to a wanted size and serves any byte range of the result. padded() takes the
// values of the last trailer from readTrailer() and builds an incremental update around a stream
// of the right length: the stream's header joins the head, and its end, cross-reference section
// and trailer form the tail. copy() then stitches head, repeated filler block and tail together by
// offset, and readAll() is copy() over the full range. The offsets written into the tail hold only
// while the three parts keep these exact sizes.
constexpr std::size_t kFillerBlock = 64 * 1024;

// Fixed pseudo-random filler: looks like compressed image data and never changes between runs.
const std::array<char, kFillerBlock>& fillerBlock()
{
    static const std::array<char, kFillerBlock> block = [] {
        std::array<char, kFillerBlock> b{};
        // The start value must not be zero, since the shifts and exclusive-ors below would then
        // yield zero forever.
        std::uint64_t x = 0x9E3779B97F4A7C15ULL;
        for (auto& c : b) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x & 0xFF);
        }
        return b;
    }();
    return block;
}

// The values stay text because they are mostly pasted into the new trailer as they are. Only info
// may be empty.
struct Trailer {
    std::string size;
    std::string root;
    std::string info;
    std::string startXref;
};

Trailer readTrailer(const std::string& pdf)
{
    // The last trailer is the one in force when a PDF has been updated before, hence the search
    // from the end.
    const auto trailerPos = pdf.rfind("trailer");
    const auto startPos = pdf.rfind("startxref");
    if (trailerPos == std::string::npos || startPos == std::string::npos || startPos < trailerPos)
        throw std::runtime_error("generated PDF has no classic trailer");
    const std::string dict = pdf.substr(trailerPos, startPos - trailerPos);
    const std::string tail = pdf.substr(startPos);
    std::smatch m;
    Trailer t;
    if (std::regex_search(dict, m, std::regex(R"(/Size\s+(\d+))")))
        t.size = m[1];
    if (std::regex_search(dict, m, std::regex(R"(/Root\s+(\d+\s+\d+\s+R))")))
        t.root = m[1];
    if (std::regex_search(dict, m, std::regex(R"(/Info\s+(\d+\s+\d+\s+R))")))
        t.info = m[1];
    if (std::regex_search(tail, m, std::regex(R"(startxref\s+(\d+))")))
        t.startXref = m[1];
    if (t.size.empty() || t.root.empty() || t.startXref.empty())
        throw std::runtime_error("generated PDF trailer lacks /Size, /Root or startxref");
    return t;
}

} // namespace

PdfContent::PdfContent(std::string pdf)
    : m_head(std::move(pdf))
{
}

std::shared_ptr<const PdfContent> PdfContent::padded(std::string pdf, std::uint64_t targetSize)
{
    const Trailer t = readTrailer(pdf);
    // Done before objOffset is taken, so the new object starts on its own line and the offset
    // counts the added newline.
    if (!pdf.empty() && pdf.back() != '\n')
        pdf.push_back('\n');
    const std::uint64_t objOffset = pdf.size();
    const std::string obj = t.size; // the next free object number

    auto headerFor = [&](std::uint64_t filler) {
        return obj + " 0 obj\n<< /Length " + std::to_string(filler) + " >>\nstream\n";
    };
    auto tailFor = [&](std::uint64_t filler) {
        // With a PDF of 1000 bytes, object number 12 and 5000 bytes of filler, the header takes 35
        // bytes, so "xref" starts at 1000 + 35 + 5000 + 18 = 6053.
        const std::uint64_t xrefOffset = objOffset + headerFor(filler).size() + filler + 18;
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes long, which is why the space before the
        // newline has to stay.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(objOffset));
        std::string s = "\nendstream\nendobj\n"; // 18 bytes, counted above
        s += "xref\n" + obj + " 1\n" + entry;
        s += "trailer\n<< /Size " + std::to_string(std::stoull(obj) + 1) + " /Root " + t.root;
        if (!t.info.empty())
            s += " /Info " + t.info;
        s += " /Prev " + t.startXref + " >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
        return s;
    };

    // The header and trailer grow with the number of digits of the filler's length: settle in a few rounds.
    std::uint64_t filler = 0;
    for (int round = 0; round < 4; ++round) {
        const std::uint64_t overhead = pdf.size() + headerFor(filler).size() + tailFor(filler).size();
        // A target at or below the overhead gives 0, and the PDF is then returned without any
        // update.
        filler = targetSize > overhead ? targetSize - overhead : 0;
    }

    auto content = std::make_shared<PdfContent>(std::string());
    if (filler == 0) {
        content->m_head = std::move(pdf);
        return content;
    }
    content->m_head = std::move(pdf) + headerFor(filler);
    content->m_fillerSize = filler;
    content->m_tail = tailFor(filler);
    return content;
}

void PdfContent::copy(std::uint64_t offset, char* out, std::size_t n) const
{
    if (offset + n > size())
        throw std::out_of_range("PdfContent::copy beyond the end");
    while (n > 0) {
        std::size_t done = 0;
        if (offset < m_head.size()) {
            done = std::min<std::uint64_t>(n, m_head.size() - offset);
            std::copy_n(m_head.data() + offset, done, out);
        } else if (offset < m_head.size() + m_fillerSize) {
            const std::uint64_t inFiller = offset - m_head.size();
            const std::size_t inBlock = inFiller % kFillerBlock;
            // A copy stops at the end of the block, of the filler or of the request, whichever is
            // first. At 70000 bytes into the filler, inBlock is 4464 and at most 61072 bytes are
            // taken before the block repeats.
            done = std::min<std::uint64_t>({n, kFillerBlock - inBlock, m_fillerSize - inFiller});
            std::copy_n(fillerBlock().data() + inBlock, done, out);
        } else {
            const std::uint64_t inTail = offset - m_head.size() - m_fillerSize;
            done = std::min<std::uint64_t>(n, m_tail.size() - inTail);
            std::copy_n(m_tail.data() + inTail, done, out);
        }
        offset += done;
        out += done;
        n -= done;
    }
}

std::string PdfContent::readAll() const
{
    // Unlike copy(), this puts the whole book in memory, filler included.
    std::string all(size(), '\0');
    copy(0, all.data(), all.size());
    return all;
}

} // namespace sim
