// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/accessible_text.h"

#include <gtest/gtest.h>

#include <future>

namespace lorevane {
namespace {

using accessibletext::Piece;

// Checks the lookups that split a text into characters, words, sentences or lines and answer the
// piece at, before or after an offset. A table of Lookup rows runs over one fixed page, each row
// naming a lookup, its input and the exact piece expected. A second test runs the three lookups
// over several texts at every offset and checks how their answers relate, without fixed results.
struct Lookup {
    const char* what;
    int offset;
    QAccessible::TextBoundaryType unit;
    // Points at one of at, before or after, which share this signature, so a single test body
    // serves all three.
    Piece (*lookup)(const QString&, int, QAccessible::TextBoundaryType);
    int start;
    // Exclusive: the word "Buku" is 0 to 4, and the space after it 4 to 5.
    int end;
    const char* text;
};

// The expected offsets count from this text: the second sentence starts at 16, the second line at
// 29 after the line break at 28, and the last word at 35. A change here shifts the rows below.
const QString kPage = QStringLiteral("Buku ini bagus. Dibaca lagi.\nBaris dua");

class AccessibleTextTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(AccessibleTextTest, AnswersThePieceAround)
{
    const Lookup& c = GetParam();
    const Piece piece = c.lookup(kPage, c.offset, c.unit);
    // The row's description is added to each failure, since all rows share these three checks.
    EXPECT_EQ(piece.start, c.start) << c.what;
    EXPECT_EQ(piece.end, c.end) << c.what;
    EXPECT_EQ(piece.text, QString::fromUtf8(c.text)) << c.what;
}

// Must stay below kPage: within one source file such constants are initialised in the order they
// are defined.
const int kEnd = int(kPage.size()); // 38

// The offset just past the last character is valid: there a word, sentence or line lookup answers
// the last piece, while a character lookup answers an empty piece at 38. One step further, 39, is
// outside and gives -1 for both ends.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, AccessibleTextTest,
    ::testing::Values(
        Lookup{"first word", 0, QAccessible::WordBoundary, accessibletext::at, 0, 4, "Buku"},
        Lookup{"the spaces between words are a piece", 4, QAccessible::WordBoundary, accessibletext::at, 4, 5,
               " "},
        Lookup{"word after", 0, QAccessible::WordBoundary, accessibletext::after, 4, 5, " "},
        Lookup{"nothing before the first word", 0, QAccessible::WordBoundary, accessibletext::before, 0, 0,
               ""},
        Lookup{"last word at the end", kEnd, QAccessible::WordBoundary, accessibletext::at, 35, kEnd, "dua"},
        Lookup{"before the last word", kEnd, QAccessible::WordBoundary, accessibletext::before, 34, 35, " "},
        Lookup{"nothing after the end", kEnd, QAccessible::WordBoundary, accessibletext::after, kEnd, kEnd,
               ""},
        Lookup{"first sentence", 3, QAccessible::SentenceBoundary, accessibletext::at, 0, 16,
               "Buku ini bagus. "},
        Lookup{"last sentence at the end", kEnd, QAccessible::SentenceBoundary, accessibletext::at, 29, kEnd,
               "Baris dua"},
        Lookup{"sentence before the end", kEnd, QAccessible::SentenceBoundary, accessibletext::before, 16, 29,
               "Dibaca lagi.\n"},
        Lookup{"first line with its break", 10, QAccessible::LineBoundary, accessibletext::at, 0, 29,
               "Buku ini bagus. Dibaca lagi.\n"},
        Lookup{"last line at the end", kEnd, QAccessible::LineBoundary, accessibletext::at, 29, kEnd,
               "Baris dua"},
        Lookup{"line after the first", 0, QAccessible::LineBoundary, accessibletext::after, 29, kEnd,
               "Baris dua"},
        Lookup{"no character at the end", kEnd, QAccessible::CharBoundary, accessibletext::at, kEnd, kEnd,
               ""},
        Lookup{"last character before the end", kEnd, QAccessible::CharBoundary, accessibletext::before, 37,
               kEnd, "a"},
        Lookup{"whole text", 7, QAccessible::NoBoundary, accessibletext::at, 0, kEnd,
               "Buku ini bagus. Dibaca lagi.\nBaris dua"},
        Lookup{"outside the text", kEnd + 1, QAccessible::WordBoundary, accessibletext::at, -1, -1, ""}));

// Every lookup at every offset answers (Qt 6.4's own never return for a word or a sentence at the end), and the
// piece at an offset holds it.
TEST(AccessibleText, EveryLookupAnswersAtEveryOffset)
{
    // Besides the page: an empty text, where offset 0 is also the end, a single character, and a
    // text that ends in a space after its full stop.
    for (const QString& text : {kPage, QString(), QStringLiteral("x"), QStringLiteral("akhir. ")}) {
        // Launched as async because a deferred task would never report ready to the timed wait
        // below. The text is captured by copy, so the thread has its own.
        auto all = std::async(std::launch::async, [text] {
            for (const auto unit :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                  QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                // Includes the end offset, so even the empty text gets one round.
                for (int offset = 0; offset <= text.size(); ++offset) {
                    const Piece at = accessibletext::at(text, offset, unit);
                    EXPECT_EQ(at.text, text.mid(at.start, at.end - at.start));
                    // At the end offset there is no character for the piece to hold, so only its
                    // text is checked there.
                    if (offset < text.size()) {
                        EXPECT_TRUE(at.start <= offset && offset < at.end) << offset << " " << int(unit);
                    }
                    const Piece before = accessibletext::before(text, offset, unit);
                    const Piece after = accessibletext::after(text, offset, unit);
                    // The neighbours may not overlap the piece at the offset. With words at offset
                    // 4 of the page, that piece is 4 to 5, so the one before must end by 4 and the
                    // one after start at 5 or later.
                    EXPECT_LE(before.end, std::max(at.start, 0));
                    EXPECT_GE(after.start, at.end);
                }
            }
        });
        ASSERT_EQ(all.wait_for(std::chrono::seconds(10)), std::future_status::ready) << text.toStdString();
    }
}

} // namespace
} // namespace lorevane
