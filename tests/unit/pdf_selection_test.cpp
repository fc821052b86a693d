// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Text selection computed on a real document, without any widget: what a drag between two positions selects.
#include "app/reader/pdf_text_selector.h"
#include "reader_engine/poppler_engine.h"

#include "support/pdf_samples.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace lorevane;
using test::kSampleLeft;
using test::kSampleLineStep;
using test::kSampleTop;
using test::sampleLine;

namespace {

// Opens a generated three-page PDF in memory and checks which text, outlines and line rectangles
// come back for a pair of page positions. Most expectations are read from the document's own page
// text or from the sample line generator, so the selector is compared with the text layer and not
// with copied strings. The fixture loads the document and hands it to the selector before a test
// body runs. Positions are in page coordinates with y growing downwards, and pages and lines count
// from 0, while the printed words count from 1: line index 2 reads "baris3".
class TextSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three pages of five lines. The buffer points at these bytes without copying them, and
        // the array has to be set before the buffer is opened.
        bytes = test::makeSamplePdf(3, 5);
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        document = PopplerEngine().open(&buffer);
        // A fatal failure here keeps the test body from running, so the tests can use the document
        // without checking it again.
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), 3);
        selector.setDocument(document.get());
    }

    // A point in the middle of the glyphs' height on line `line` (0-based).
    static QPointF onLine(int line, qreal x) { return {x, qreal(kSampleTop + line * kSampleLineStep - 5)}; }
    // A point halfway between line `line` and the next.
    static QPointF belowLine(int line) { return {200, qreal(kSampleTop + line * kSampleLineStep + 10)}; }
    // The selection reports polygons while the text layer reports rectangles; converting them in
    // the same order lets a plain equality check compare both.
    static QList<QPolygonF> outlines(const QList<QRectF>& boxes)
    {
        QList<QPolygonF> result;
        for (const QRectF& box : boxes)
            result << QPolygonF(box);
        return result;
    }

    // Declaration order matters: members are destroyed in reverse, so the selector and the
    // document go before the buffer, and the buffer before the bytes it reads.
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<ReaderDocument> document;
    PdfTextSelector selector;
};

TEST_F(TextSelectorTest, DraggingOverTheWholePageSelectsAllItsTextEitherWay)
{
    const QString all = document->text(0).plainText();
    // Finding the page's last line first proves the text is complete, so the comparisons below
    // can't pass on two empty strings.
    ASSERT_TRUE(all.contains(sampleLine(0, 4))) << all.toStdString();
    const PdfPagePoint topLeft{0, {0, 0}};
    const PdfPagePoint bottomRight{0, {420, 595}};
    EXPECT_EQ(selector.select(topLeft, bottomRight).text(), all);
    EXPECT_EQ(selector.select(bottomRight, topLeft).text(), all);
}

TEST_F(TextSelectorTest, PositionsOnTextSelectWhatThePagesTextHoldsBetweenThem)
{
    const QPointF start = onLine(1, 120);
    const QPointF end = onLine(3, 200);
    const PdfTextSelection selection = selector.select({0, start}, {0, end});
    ASSERT_EQ(selection.pages.size(), 1);
    const TextSpan expected = document->text(0).between(start, end);
    ASSERT_FALSE(expected.text.isEmpty());
    EXPECT_EQ(selection.text(), expected.text);
    EXPECT_EQ(selection.pages[0].bounds, outlines(expected.boxes));
    // From line index 1 to 3 inclusive makes three rectangles, even though the first and last
    // lines are only partly selected.
    EXPECT_EQ(selection.pages[0].lines.size(), 3) << "highlighted as three lines";
    EXPECT_TRUE(selection.text().contains(QStringLiteral("baris3")));
}

TEST_F(TextSelectorTest, PositionsOffTheTextSnapToTheNearestLine)
{
    // A start in a gap moves down to the next line and an end in a gap moves up to the previous
    // one: gaps 0 and 2 give line indexes 1 and 2. Two positions in the same gap have no line
    // between them, so nothing is selected.
    const struct {
        const char* name;
        QPointF a, b;
        QString starts, ends; // empty: nothing selected
    } cases[] = {
        {"margins left and right of one line", onLine(1, 5), onLine(1, 415), sampleLine(0, 1),
         sampleLine(0, 1)},
        {"from the gap above line 2 to the gap below line 3", belowLine(0), belowLine(2),
         QStringLiteral("Halaman1 baris2"), QStringLiteral("baris3 kata alpha beta gamma")},
        {"upwards between the same gaps", belowLine(2), belowLine(0), QStringLiteral("Halaman1 baris2"),
         QStringLiteral("baris3 kata alpha beta gamma")},
        {"within one gap", belowLine(1), QPointF(300, kSampleTop + kSampleLineStep + 12), {}, {}},
        {"below all text", QPointF(10, 400), QPointF(400, 590), {}, {}},
        {"above all text", QPointF(10, 5), QPointF(400, 20), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = selector.select({0, c.a}, {0, c.b}).text();
        if (c.starts.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.ends)) << text.toStdString();
        // The lines just outside the two-line range must not leak in at either end.
        EXPECT_FALSE(text.contains(QStringLiteral("baris1 ")) || text.contains(QStringLiteral("baris4")))
            << text.toStdString();
    }
}

TEST_F(TextSelectorTest, ADragAcrossPagesTakesThePagesBetweenWhole)
{
    const PdfPagePoint start{0, onLine(3, kSampleLeft - 20)}; // left of page 1's fourth line
    const PdfPagePoint end{2, onLine(1, 415)};                // right of page 3's second line
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "dragged upwards" : "dragged downwards");
        const PdfTextSelection selection =
            reversed ? selector.select(end, start) : selector.select(start, end);
        // Fatal, because the checks below index all three pages.
        ASSERT_EQ(selection.pages.size(), 3);
        EXPECT_EQ(selection.pages[0].page, 0);
        EXPECT_TRUE(selection.pages[0].text.startsWith(sampleLine(0, 3)));
        // Together with the check above, this pins page 1's part to its fourth line through the
        // end of the page.
        EXPECT_TRUE(document->text(0).plainText().endsWith(selection.pages[0].text));
        EXPECT_EQ(selection.pages[1].text, document->text(1).plainText());
        EXPECT_EQ(selection.pages[1].bounds, outlines(document->text(1).wordBoxes()));
        EXPECT_TRUE(selection.pages[2].text.startsWith(sampleLine(2, 0)));
        EXPECT_TRUE(selection.pages[2].text.endsWith(sampleLine(2, 1)));
        // One newline joins neighbouring pages, with none before the first or after the last.
        EXPECT_EQ(selection.text(), selection.pages[0].text + QLatin1Char('\n') + selection.pages[1].text +
                                        QLatin1Char('\n') + selection.pages[2].text);
    }
}

TEST(TextSelectorLines, CharacterOutlinesJoinIntoOneRectanglePerLine)
{
    // Glyphs of one line differ in height (x-height against ascenders); the next line starts lower.
    const QList<QPolygonF> outlines = {QPolygonF(QRectF(10, 70, 8, 10)), QPolygonF(QRectF(20, 72, 6, 8)),
                                       QPolygonF(QRectF(28, 69, 2, 11)), QPolygonF(QRectF(10, 100, 8, 10)),
                                       QPolygonF(QRectF(20, 102, 6, 8))};
    // The first three outlines span x 10 to 30 and y 69 to 80, giving a 20 by 11 rectangle whose
    // top comes from the tallest glyph; the other two span x 10 to 26 and y 100 to 110.
    const QList<QRectF> lines = PdfTextSelector::joinIntoLines(outlines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QRectF(10, 69, 20, 11));
    EXPECT_EQ(lines[1], QRectF(10, 100, 16, 10));
    EXPECT_TRUE(PdfTextSelector::joinIntoLines({}).isEmpty());
}

TEST_F(TextSelectorTest, NothingIsSelectedOutsideADocument)
{
    // Page 5 is past the last index, 2. An invalid page at either end empties the whole selection
    // instead of being clamped to the nearest page.
    EXPECT_TRUE(selector.select({0, {0, 0}}, {5, {10, 10}}).isEmpty());
    EXPECT_TRUE(selector.select({-1, {}}, {0, {10, 10}}).isEmpty());
    PdfTextSelector empty;
    EXPECT_TRUE(empty.select({0, {0, 0}}, {0, {400, 500}}).isEmpty());
}

} // namespace
