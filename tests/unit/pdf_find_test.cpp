// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The viewer's find bar: opening it, where the search starts, stepping through the matches around the book,
// their count and highlight, and closing it.
#include "app/reader/pdf_find_bar.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_search.h"
#include "app/reader/pdf_viewer_screen.h"

#include "support/pdf_samples.h"
#include "support/task_helpers.h"
#include "support/viewer_fixture.h"

#include <QColor>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace lorevane;
using test::ViewerTest;

namespace {

// Find: Ctrl+F opens the bar, the search starts where the reader is and shows the first match at once, Enter/F3
// and their Shift forms step through the matches in page order around the book, the bar counts them (or says
// there are none), the pages show them, and Escape ends it all.
TEST_F(ViewerTest, FindStepsThroughEveryMatchFromWhereTheReaderIsAndSaysWhenThereIsNone)
{
    PdfViewerScreen* viewer = openLongBook();
    ASSERT_TRUE(viewer);
    PdfReaderView* reader = viewer->reader();
    PdfSearch* search = viewer->search();
    const auto matchPage = [&] { return search->matches().value(search->currentIndex()).page; };

    EXPECT_FALSE(viewer->searchBar()->isVisible());
    QTest::keySequence(reader, QKeySequence::Find);
    ASSERT_TRUE(viewer->searchBar()->isVisible());
    EXPECT_TRUE(viewer->searchField()->hasFocus());
    QTest::keyClicks(viewer->searchField(), QStringLiteral("BARIS3"));
    QTest::keyClick(viewer->searchField(), Qt::Key_Return); // before the typing pause: searches at once
    ASSERT_TRUE(test::waitUntil([&] { return search->isFinished(); }));
    EXPECT_EQ(viewer->searchResultsLabel()->text(), QStringLiteral("30 hasil")) << "case is ignored";
    ASSERT_EQ(search->matches().size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(search->matches()[i].page, i) << "in page order";
    EXPECT_EQ(search->currentIndex(), 0);
    // The match covers the third line's second word, where the fixture drew it.
    const QRectF first = search->matches()[0].lines.value(0);
    const qreal baseline = test::kSampleTop + 2 * test::kSampleLineStep;
    EXPECT_TRUE(first.top() < baseline - 5 && first.bottom() > baseline - 5 &&
                first.left() > test::kSampleLeft + 40 && first.width() < 60)
        << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();

    const struct {
        std::function<void()> key;
        int page;
    } steps[] = {
        {[&] { QTest::keyClick(viewer->searchField(), Qt::Key_Return); }, 1},
        {[&] { QTest::keyClick(viewer->searchField(), Qt::Key_F3); }, 2},
        {[&] { QTest::keyClick(viewer->searchField(), Qt::Key_Return, Qt::ShiftModifier); }, 1},
        {[&] { QTest::keyClick(reader, Qt::Key_F3, Qt::ShiftModifier); }, 0},
        {[&] { QTest::keyClick(reader, Qt::Key_F3, Qt::ShiftModifier); }, 29}, // around the book
        {[&] { QTest::keyClick(reader, Qt::Key_F3); }, 0},
    };
    for (const auto& step : steps) {
        step.key();
        EXPECT_EQ(matchPage(), step.page);
        EXPECT_EQ(reader->centrePage(), step.page) << "the view went to the match";
    }

    // The current match shows on its page, in the highlight's amber over the white page.
    ASSERT_TRUE(test::waitUntil([&] { return reader->isPageRendered(0); }));
    QImage shown(reader->viewport()->size(), QImage::Format_RGB32);
    reader->viewport()->render(&shown);
    const QPoint at = reader->viewportPointOf({0, first.topLeft() + QPointF(1, 1)}).toPoint();
    const QColor colour = shown.pixelColor(at);
    EXPECT_TRUE(colour.red() > 200 && colour.blue() < 150) << colour.name().toStdString();

    // From the middle of the book: the first match shown is the one on the page being read.
    viewer->closeSearchBar();
    EXPECT_TRUE(search->matches().isEmpty()) << "closing the bar ends the highlights";
    reader->goToPage(20);
    viewer->showSearchBar();
    QTest::keyClicks(viewer->searchField(), QStringLiteral("gamma"));
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return search->currentIndex() >= 0; }));
    EXPECT_EQ(matchPage(), 20);
    ASSERT_TRUE(test::waitUntil([&] { return search->isFinished(); }));
    EXPECT_EQ(viewer->searchResultsLabel()->text(), QStringLiteral("150 hasil"));
    EXPECT_EQ(matchPage(), 20) << "matches found later did not move the reader";
    // The bar's buttons step as Enter and Shift+Enter do.
    const auto button = [&](const char* name) {
        return viewer->searchBar()->findChild<QToolButton*>(QLatin1String(name));
    };
    const int current = search->currentIndex();
    button("searchNext")->click();
    EXPECT_EQ(search->currentIndex(), current + 1);
    button("searchPrevious")->click();
    EXPECT_EQ(search->currentIndex(), current);

    viewer->searchField()->clear();
    QTest::keyClicks(viewer->searchField(), QStringLiteral("tidakada"));
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return search->isFinished(); }));
    EXPECT_EQ(viewer->searchResultsLabel()->text(), QStringLiteral("Tidak ditemukan"));
    EXPECT_EQ(reader->centrePage(), 20) << "nothing found moves nothing";

    QTest::keyClick(viewer->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->searchBar()->isVisible());
    EXPECT_TRUE(reader->hasFocus());

    // F3 with the bar closed brings it back with the last text, searched again; its close button ends it too.
    QTest::keyClick(reader, Qt::Key_F3);
    ASSERT_TRUE(viewer->searchBar()->isVisible());
    EXPECT_TRUE(viewer->searchField()->hasFocus());
    EXPECT_EQ(search->query(), QStringLiteral("tidakada"));
    button("searchClose")->click();
    EXPECT_FALSE(viewer->searchBar()->isVisible());
    EXPECT_TRUE(search->query().isEmpty());
    EXPECT_TRUE(reader->hasFocus());
}

} // namespace
