// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bookshelf's grid on its own: its captions as painted, its keyboard focus and what screen readers hear, and
// the decoding of its covers.
#include "app/shelf/book_grid_layout.h"
#include "app/shelf/book_grid_view.h"
#include "app/shelf/cover_image_cache.h"

#include "support/log_capture.h"
#include "support/offline_fakes.h"
#include "support/task_helpers.h"

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lorevane;

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each cell's caption as painted: its lines of text are the bands of rows that differ from the cell's
// background, and each line's strongest pixel must stand out by at least 4.5:1.
TEST(BookGrid, CaptionsShowTheDueDateAndEveryTextIsLegible)
{
    BorrowItem due = test::book("A");
    due.returningDateFormatted = QStringLiteral("24 Desember 2026");
    const struct {
        int width;
        int lines[2]; // of the book with a due date, and of the one without
    } cases[] = {
        {1300, {3, 2}}, // title, author, due date; title, author
        {420, {4, 2}},  // too narrow for the due date on one line: it takes two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        BookGridView grid;
        grid.resize(c.width, 500);
        grid.setBooks({due, test::book("B")}, true);
        grid.show();
        QImage image(grid.viewport()->size(), QImage::Format_RGB32);
        grid.viewport()->render(&image);
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(index);
            const QRect caption = BookGridLayout::captionRect(grid.cellRect(index), grid.captionHeight())
                                      .toAlignedRect()
                                      .adjusted(3, 2, -3, -6);
            const QRgb background = image.pixel(caption.right(), caption.center().y());
            QList<double> lines; // the strongest contrast of each band of text rows
            bool inLine = false;
            for (int y = caption.top(); y <= caption.bottom(); ++y) {
                double strongest = 1;
                for (int x = caption.left(); x <= caption.right(); ++x)
                    strongest = std::max(strongest, contrast(image.pixel(x, y), background));
                if (strongest > 1.3) {
                    if (!inLine)
                        lines << 1;
                    lines.last() = std::max(lines.last(), strongest);
                }
                inLine = strongest > 1.3;
            }
            ASSERT_EQ(lines.size(), c.lines[index]);
            for (double line : lines)
                EXPECT_GE(line, 4.5);
        }
    }
}

// The shelf without a mouse: arrows, Home/End and Page Up/Down move a visible focus (brought into view), Enter
// opens the book, and a screen reader hears each cell as a list item named by its title, author and due date, its
// place in the shelf after it. What reaches the accessibility bus is read from outside the process by
// tests/integration/shelf_screen_reader_test.py.
TEST(BookGrid, TheKeyboardMovesAVisibleFocusThatScreenReadersFollow)
{
    QWidget window;
    window.resize(420, 450);
    auto* grid = new BookGridView(&window);
    grid->resize(window.size());
    QList<BorrowItem> books;
    for (int i = 0; i < 10; ++i)
        books << test::book(QStringLiteral("B%1").arg(i), QStringLiteral("Buku %1").arg(i));
    books[0].returningDateFormatted = QStringLiteral("24 Desember 2026");
    grid->setBooks(books, true);
    QList<int> opened;
    QObject::connect(grid, &BookGridView::bookActivated, [&](int index) { opened << index; });
    window.show();
    window.activateWindow();
    grid->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return grid->hasFocus(); }));
    ASSERT_EQ(grid->gridLayout().columns(), 3);
    EXPECT_EQ(grid->currentIndex(), 0);

    // Ten books in three columns: the last row holds book 9 alone; the view shows two whole rows.
    const struct {
        Qt::Key key;
        int current;
    } steps[] = {{Qt::Key_Right, 1},    {Qt::Key_Down, 4}, {Qt::Key_Down, 7},  {Qt::Key_Down, 9},
                 {Qt::Key_Down, 9},     {Qt::Key_Up, 6},   {Qt::Key_Home, 0},  {Qt::Key_Left, 0},
                 {Qt::Key_PageDown, 6}, {Qt::Key_End, 9},  {Qt::Key_PageUp, 3}};
    for (const auto& step : steps) {
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &press);
        EXPECT_EQ(grid->currentIndex(), step.current) << QKeySequence(step.key).toString().toStdString();
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->cellRect(step.current)))
            << "the focused book is in view";
    }
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    grid->viewport()->render(&image);
    const QRect focused = grid->cellRect(3);
    EXPECT_EQ(QColor(image.pixel(focused.left() + 1, focused.center().y())),
              grid->palette().color(QPalette::Highlight))
        << "a ring in the accent colour marks the focused book";

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &enter);
    EXPECT_EQ(opened, QList<int>{3});

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Buku Pinjaman"));
    ASSERT_EQ(list->childCount(), 10);
    QAccessibleInterface* first = list->child(0);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name),
              QStringLiteral("Buku 0, Penulis, Batas kembali: 24 Desember 2026"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("1 dari 10")) << "its place in the shelf";
    EXPECT_EQ(list->child(9)->text(QAccessible::Description), QStringLiteral("10 dari 10"));
    EXPECT_EQ(list->focusChild(), list->child(3));
    EXPECT_TRUE(list->child(3)->state().focused);
    EXPECT_EQ(list->indexOfChild(list->child(3)), 3);
}

// A cover is decoded only when its header claims a size a cover could have: some formats decode whole before
// scaling, and a few bytes of PNG header can claim 30 GB of pixels.
TEST(CoverImages, OversizedCoversAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const auto saved = [&dir](const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    const QString claims = dir.filePath("claims.jpg");
    {
        // IHDR of 100000 x 100000 RGB pixels, an IDAT of no data, IEND: a valid header and nothing to decode.
        static const char kHeader[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa0\x00\x01\x86\xa0"
            "\x08\x02\x00\x00\x00\x27\x30\x9c\x9f\x00\x00\x00\x08\x49\x44\x41\x54\x78\x9c\x03\x00\x00\x00"
            "\x00\x01\x48\x06\x89\xd2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        QFile file(claims);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kHeader, sizeof kHeader - 1);
    }
    struct {
        QString path;
        bool shown;
        const char* logged;
    } cases[] = {
        {saved("ordinary.jpg", {600, 900}), true, nullptr},
        {saved("wide.jpg", {9000, 40}), false, "(9000 x 40 pixels)"},
        {claims, false, "(100000 x 100000 pixels)"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        const QImage cover = CoverImageCache::decode(c.path, QSize(120, 180));
        EXPECT_EQ(!cover.isNull(), c.shown) << c.path.toStdString();
        if (c.logged) {
            EXPECT_TRUE(log.anyContains(QStringLiteral("DEBUG__Cover image too large to show ") +
                                        QLatin1String(c.logged)))
                << log.lines().join('\n').toStdString();
        }
    }
}
