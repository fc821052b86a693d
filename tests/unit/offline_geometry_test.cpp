// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Geometry of the bookshelf grid and of the reader's page strip: the arithmetic the two views paint from.
#include "app/reader/pdf_page_layout.h"
#include "app/shelf/book_grid_layout.h"
#include "app/shelf/book_grid_view.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Checks the pure arithmetic of two scrolling views with hand-computed numbers: where a cell or
// page lies, what is under a point, and which items a vertical band touches so that a view can
// paint just those. The grid is fixed once constructed, while the page layout is set up step by
// step and can change as real page sizes replace estimates. Both report an empty band as a pair
// whose first index is greater than the last, and a miss as -1. One test covers how the grid's
// titles are cut into lines.
TEST(BookGridLayout, ColumnCountFollowsTheBodyWidthWithExclusiveBounds)
{
    // A bound belongs to the lower count: 400 still gives 2 columns, 400.5 gives 3. The count
    // stays at 2 for a width of 0 and at 6 for 4000.
    const struct {
        qreal width;
        int columns;
    } cases[] = {{0, 2},   {400, 2}, {400.5, 3}, {401, 3},  {600, 3}, {601, 4},
                 {900, 4}, {901, 5}, {1200, 5},  {1201, 6}, {4000, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(BookGridLayout::columnsForWidth(c.width), c.columns) << "width " << c.width;
}

TEST(BookGridLayout, CellsHaveInsetGapsAndShape)
{
    // 3 columns in 416: 416 - 2*8 - 2*8 = 384 -> 128 wide, 128 / 0.65 high.
    const BookGridLayout grid(7, 3, 416);
    const qreal h = 128 / 0.65;
    EXPECT_DOUBLE_EQ(grid.cellSize().width(), 128);
    EXPECT_DOUBLE_EQ(grid.cellSize().height(), h);
    EXPECT_EQ(grid.cellRect(0), QRectF(8, 8, 128, h));
    // 136 is the pitch, a cell of 128 and a gap of 8, so the third cell starts at 8 + 272 = 280.
    EXPECT_EQ(grid.cellRect(2), QRectF(8 + 2 * 136, 8, 128, h));
    EXPECT_EQ(grid.cellRect(3), QRectF(8, 8 + h + 8, 128, h));
    EXPECT_EQ(grid.cellRect(7), QRectF()) << "past the last book";
    // Seven books in three columns fill three rows, with two gaps between them and an inset at
    // either end.
    EXPECT_DOUBLE_EQ(grid.contentHeight(), 8 + 3 * h + 2 * 8 + 8);
    // The caption takes the lowest 60 of the cell and the cover the rest, so the two meet without
    // overlapping.
    EXPECT_EQ(BookGridLayout::captionRect(grid.cellRect(0)), QRectF(8, 8 + h - 60, 128, 60));
    EXPECT_EQ(BookGridLayout::coverRect(grid.cellRect(0)), QRectF(8, 8, 128, h - 60));
}

TEST(BookGridLayout, HitTestingSkipsInsetGapsAndEmptyCells)
{
    // The columns span 8 to 136, 144 to 272 and 280 to 408; the four books leave two empty places
    // in the second row.
    const BookGridLayout grid(4, 3, 416);
    const qreal h = grid.cellSize().height();
    EXPECT_EQ(grid.indexAt({4, 20}), -1) << "left inset";
    EXPECT_EQ(grid.indexAt({20, 20}), 0);
    EXPECT_EQ(grid.indexAt({140, 20}), -1) << "gap between columns";
    EXPECT_EQ(grid.indexAt({150, 20}), 1);
    EXPECT_EQ(grid.indexAt({20, 8 + h + 4}), -1) << "gap between rows";
    EXPECT_EQ(grid.indexAt({20, 8 + h + 10}), 3);
    EXPECT_EQ(grid.indexAt({150, 8 + h + 10}), -1) << "the second row has one book";
    EXPECT_EQ(grid.indexAt({410, 20}), -1) << "right inset";
}

TEST(BookGridLayout, CellsInABandAreWholeRows)
{
    const BookGridLayout grid(1000, 4, 616); // 4 columns of 144
    const qreal pitch = grid.cellSize().height() + 8;
    EXPECT_EQ(grid.cellsBetween(0, 10), std::make_pair(0, 3));
    // The band lies in the 8 between the second and the third row. The pair 0, -1 makes a loop
    // from first to last run zero times.
    EXPECT_EQ(grid.cellsBetween(8 + 2 * pitch - 4, 8 + 2 * pitch - 2), std::make_pair(0, -1)) << "in a gap";
    // The band runs from the top of row 10 to the bottom of row 11, so 10 * 4 = 40 up to 12 * 4 -
    // 1 = 47.
    EXPECT_EQ(grid.cellsBetween(8 + 10 * pitch, 8 + 12 * pitch - 8), std::make_pair(40, 47));
    // 250 rows end 8 above the content's bottom, so the band still touches the last row by 2; what
    // lies beyond is cut off at the last book.
    EXPECT_EQ(grid.cellsBetween(grid.contentHeight() - 10, grid.contentHeight() + 500),
              std::make_pair(996, 999));
    EXPECT_EQ(BookGridLayout(0, 4, 616).cellsBetween(0, 1000), std::make_pair(0, -1));
}

TEST(BookGridView, TitlesTakeAtMostTwoLinesAndEndInAnEllipsis)
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    // Measured with the same font as the titles, so the check holds whatever font the computer
    // supplies.
    const QFontMetricsF metrics(font);
    const qreal width = 120;

    EXPECT_EQ(BookGridView::titleLines(QStringLiteral("Laskar"), font, width), QStringList{"Laskar"});
    const QString longTitle = QStringLiteral("Sejarah panjang kerajaan kerajaan besar di kepulauan Nusantara "
                                             "dari masa ke masa beserta peninggalannya");
    const QStringList lines = BookGridView::titleLines(longTitle, font, width);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(longTitle.startsWith(lines[0]));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The ellipsis has to fit in the width too; the half pixel allows for rounding in the text
    // measurement.
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
}

TEST(PdfPageLayout, PagesFormOneStripWithGapsOfFour)
{
    PdfPageLayout layout;
    layout.setPageSizes({{100, 200}, {150, 100}, {100, 200}});
    // The scale applies to the pages but not to the gaps: the first page is 400 high, so the
    // second starts at 4 + 400 + 4 = 408.
    layout.setScale(2);
    layout.setViewportWidth(500);
    // Widest page 300 < 500: centred in the viewport.
    EXPECT_EQ(layout.pageRect(0), QRectF(150, 4, 200, 400));
    EXPECT_EQ(layout.pageRect(1), QRectF(100, 408, 300, 200));
    EXPECT_EQ(layout.pageRect(2), QRectF(150, 612, 200, 400));
    EXPECT_EQ(layout.contentSize(), QSizeF(500, 1016));

    // The widest page is now wider than the viewport, so it sits at the margin of 4 and the width
    // is 300 + 2 * 4 = 308.
    layout.setViewportWidth(100);
    EXPECT_EQ(layout.contentSize().width(), 308) << "wider than the viewport: the strip scrolls sideways";
    EXPECT_EQ(layout.pageRect(1).left(), 4);
}

TEST(PdfPageLayout, PositionsMapToTheNearestPageAndBack)
{
    PdfPageLayout layout;
    layout.setPageSizes({{100, 100}, {100, 100}, {100, 100}});
    layout.setScale(1);
    layout.setViewportWidth(108); // pages at x 4, y 4 / 108 / 212
    // The pages span 4 to 104, 108 to 208 and 212 to 312. A point in a gap goes to the nearer
    // page, with the border at 106; points above or below the strip go to the first or last page.
    const struct {
        qreal y;
        int page;
    } cases[] = {{-50, 0}, {0, 0}, {50, 0}, {104, 0}, {105.5, 0}, {106.5, 1}, {108, 1}, {311, 2}, {900, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(layout.pageAt(c.y), c.page) << "y " << c.y;

    EXPECT_EQ(layout.pagesBetween(0, 50), std::make_pair(0, 0));
    EXPECT_EQ(layout.pagesBetween(105, 107), std::make_pair(1, 0)) << "only the gap";
    EXPECT_EQ(layout.pagesBetween(50, 250), std::make_pair(0, 2));

    // The second page starts at (4, 108), so (54, 158) is (50, 50) on it.
    const QPointF onPage = layout.toPagePoint(1, {54, 158});
    EXPECT_EQ(onPage, QPointF(50, 50));
    EXPECT_EQ(layout.toStripPoint(1, onPage), QPointF(54, 158));
    EXPECT_EQ(PdfPageLayout().pageAt(10), -1);
}

TEST(PdfPageLayout, EstimatedPagesTakeTheirRealSizesAsTheyArrive)
{
    PdfPageLayout layout;
    layout.setViewportWidth(100);
    // Pages of 100 with gaps of 4 start at 4, 108, 212 and 316 until their real sizes are known.
    layout.setEstimatedPages(4, {100, 100});
    EXPECT_FALSE(layout.isExact());
    EXPECT_EQ(layout.pageRect(3), QRectF(4, 316, 100, 100));
    EXPECT_EQ(layout.nextUnknownPage(0), 0);

    // The result tells whether the layout changed. Page 0 counts as known from here on, even
    // though nothing moved.
    EXPECT_FALSE(layout.setRealPageSizes({{0, {100, 100}}})) << "the estimate was right: nothing moves";
    EXPECT_TRUE(layout.setRealPageSizes({{2, {200, 50}}, {7, {10, 10}}}))
        << "a page beyond the end is ignored";
    // Page 2 shrinks from 100 to 50, so the page after it moves up from 316 to 266; its width of
    // 200 makes the strip 208 wide.
    EXPECT_EQ(layout.pageRect(3).top(), 266);
    EXPECT_EQ(layout.contentSize(), QSizeF(208, 370));
    EXPECT_EQ(layout.nextUnknownPage(2), 3);
    // Pages 1 and 3 are still unknown. A search from the end wraps round and finds 1 first.
    EXPECT_EQ(layout.nextUnknownPage(4), 1) << "from the start again";

    EXPECT_FALSE(layout.setRealPageSizes({{1, QSizeF()}, {3, {100, 100}}}))
        << "a size the engine could not read keeps the estimate";
    // The unreadable page counts as settled; otherwise the search for unknown pages would keep
    // returning it.
    EXPECT_TRUE(layout.isExact());
    EXPECT_EQ(layout.nextUnknownPage(0), -1);

    // Sizes that arrive piece by piece must lead to the same places as sizes given at once.
    PdfPageLayout direct;
    direct.setPageSizes({{100, 100}, {100, 100}, {200, 50}, {100, 100}});
    direct.setViewportWidth(100);
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(layout.pageRect(page), direct.pageRect(page)) << "page index " << page;
}

} // namespace
