// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The viewer's outline panel: the book's outline beside the pages, going to an entry, the entry of the page being
// read, and no panel for a book without an outline.
#include "app/reader/pdf_outline_panel.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_viewer_screen.h"

#include "support/pdf_samples.h"
#include "support/task_helpers.h"
#include "support/viewer_fixture.h"

#include <QFont>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace lorevane;
using test::ViewerTest;

namespace {

// The outline panel: hidden at first, opened from the title bar, the book's nested entries with their pages, a
// click or Enter goes there, the entry of the page being read is marked as the reader moves, Escape goes back.
TEST_F(ViewerTest, TheOutlinePanelListsTheNestedOutlineGoesToAnEntryAndMarksThePageBeingRead)
{
    services.pdfs.insert(QStringLiteral("NAV"), test::makeNavigablePdf());
    PdfViewerScreen* viewer = open(QStringLiteral("NAV"));
    ASSERT_TRUE(test::waitUntil([&] { return viewer->body() == Body::Viewer; }));
    PdfReaderView* reader = viewer->reader();
    reader->setSmoothScrolling(false);
    QToolButton* button = viewer->outlineButton();
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible(); }));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Daftar isi"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Daftar isi"));
    EXPECT_EQ(viewer->pageIndicator()->text(), QStringLiteral("Halaman 1 dari 6"))
        << "the title bar keeps the rest";
    PdfOutlinePanel* panel = viewer->outlinePanel();
    EXPECT_FALSE(panel->isVisible()) << "hidden until asked for";
    EXPECT_EQ(reader->currentPage(), 0);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->click();
    ASSERT_TRUE(panel->isVisible());
    QTreeView* tree = panel->tree();
    EXPECT_TRUE(tree->hasFocus());
    EXPECT_EQ(tree->accessibleName(), QStringLiteral("Daftar isi buku"));

    PdfOutlineModel* model = panel->model();
    const auto row = [&](int entry) {
        return model->indexOf(entry).data().toString() + QLatin1Char(' ') +
               model->indexOf(entry, PdfOutlineModel::PageColumn).data().toString();
    };
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->rowCount(model->index(0, 0)), 2);
    EXPECT_EQ(model->index(1, 0, model->index(0, 0)).data().toString(), QStringLiteral("1.2 Tujuan"));
    EXPECT_EQ(row(0) + " | " + row(1) + " | " + row(2) + " | " + row(3) + " | " + row(4),
              QStringLiteral("Bab 1 Pembuka 1 | 1.1 Latar 1 | 1.2 Tujuan 2 | Bab 2 Isi 3 | 2.1 Rincian 3"));

    // Page 1 is read: its deepest entry is marked, bold and with its parent expanded.
    const auto marked = [&] { return model->indexOf(model->currentEntry()).data().toString(); };
    EXPECT_EQ(marked(), QStringLiteral("1.1 Latar"));
    EXPECT_TRUE(model->indexOf(model->currentEntry()).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->indexOf(0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(tree->isExpanded(model->indexOf(0)));
    EXPECT_FALSE(tree->isExpanded(model->indexOf(3)));

    // A click on an entry goes to its place: 200 points down the third page at the top.
    ASSERT_TRUE(test::waitUntil([&] { return tree->visualRect(model->indexOf(3)).width() > 50; }));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(model->indexOf(3)).center());
    const PdfPagePoint top = reader->pagePointAt({0, 0});
    EXPECT_EQ(top.page, 2);
    EXPECT_NEAR(top.point.y(), 200, 2);
    EXPECT_EQ(marked(), QStringLiteral("2.1 Rincian"));
    EXPECT_TRUE(tree->isExpanded(model->indexOf(3)));

    // Enter on an entry goes there too; the mark follows the reader's scrolling.
    tree->setCurrentIndex(model->indexOf(2));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_EQ(reader->pagePointAt({0, 0}).page, 1);
    EXPECT_EQ(marked(), QStringLiteral("1.2 Tujuan"));
    reader->verticalScrollBar()->setValue(0);
    EXPECT_EQ(marked(), QStringLiteral("1.1 Latar"));

    // Escape hands the keyboard to the pages; the button hides the panel again.
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_TRUE(reader->hasFocus());
    button->click();
    EXPECT_FALSE(panel->isVisible());
}

// A book without an outline offers no outline button, once its outline turned out empty.
TEST_F(ViewerTest, ABookWithoutAnOutlineHasNoOutlineButton)
{
    PdfViewerScreen* viewer = open();
    QSignalSpy read(viewer->outlinePanel(), &PdfOutlinePanel::outlineChanged);
    ASSERT_TRUE(read.wait(5000));
    EXPECT_FALSE(read.last().at(0).toBool());
    EXPECT_FALSE(viewer->outlineButton()->isVisible());
    EXPECT_FALSE(viewer->outlinePanel()->isVisible());
}

} // namespace
