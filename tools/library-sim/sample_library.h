// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pdf_content.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// An off-catalogue book whose code holds characters that Windows refuses in file names.
inline constexpr const char* kOddCodeBook = "EB:0009 \"Alam\"?";
// An off-catalogue book whose code is, letter for letter, the file stem a client gives kOddCodeBook.
inline constexpr const char* kStemCodeBook = "EB%3A0009 %22Alam%22%3F.";

struct Book {
    std::string contentCode;
    std::string title;
    std::string synopsis;
    std::int64_t year = 0;
    std::string isbn;
    std::optional<std::string> eisbn;
    std::string typeCode, subTypeCode, categoryCode, subCategoryCode;
    std::string authorCode, publisherCode;
    std::string author, publisher;
    std::string type, subType, category, subCategory;
    std::vector<std::string> paragraphs; // the body text, also shown by the web reader
    std::string coverJpeg;
    std::shared_ptr<const PdfContent> pdf;
    bool inCatalogue = true; // bench books stay off the catalogue page
};

struct Reader {
    std::string code;
    std::string name;
    bool numericCode = false; // the sign-in token carries the code as a JSON number
    std::vector<std::string> initialLoans;
    std::string token; // the reader's sign-in token for this run
};

struct LibraryOptions {
    int benchBooks = 0;               // > 0: add the reader "bench" with this many loans
    std::uint64_t benchBookBytes = 0; // grow each bench book to about this size (0: natural size)
};

// The sample collection, generated once at start (PDFs with QPdfWriter, covers with QPainter: needs a
// QGuiApplication). Immutable afterwards, so the server threads read it without locking.
class SampleLibrary {
public:
    static SampleLibrary generate(const LibraryOptions& options);

    const std::vector<Book>& books() const { return m_books; }
    const std::vector<Reader>& readers() const { return m_readers; }
    const Book* book(const std::string& contentCode) const;
    const Reader* reader(const std::string& code) const;

private:
    std::vector<Book> m_books;
    std::vector<Reader> m_readers;
};

} // namespace sim
