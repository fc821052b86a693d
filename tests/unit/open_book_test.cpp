// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/open_book.h"
#include "app/reader/pdf_search.h"

#include "support/pdf_samples.h"
#include "support/task_helpers.h"
#include "support/test_reader_engine.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lorevane {
namespace {

using test::waitUntil;

// An open book is a model of its own: with no view it opens a book, reads its outline and a page's links, and
// finds text from the page being read; everything read of a document goes with it.
TEST(OpenBook, WithoutAViewItReadsTheOutlineLinksAndMatchesOfItsDocumentAndDropsThemWithIt)
{
    OpenBook reading(test::readerEngine());
    QSignalSpy changed(&reading, &OpenBook::documentChanged);
    auto device = std::make_shared<QBuffer>();
    device->setData(test::makeNavigablePdf());
    device->open(QIODevice::ReadOnly);
    reading.open(device, {});
    ASSERT_TRUE(waitUntil([&] { return reading.document() != nullptr; }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reading.pageCount(), 6);

    ASSERT_TRUE(waitUntil([&] { return !reading.outline().isEmpty(); })) << "read without being asked";
    EXPECT_EQ(test::outlineShape(reading.outline(), reading.document()->pageSize(0).height()),
              test::kNavigableOutline);

    EXPECT_FALSE(reading.pageLinks(0)) << "links are read for the pages asked for";
    reading.readLinks({0, 1});
    ASSERT_TRUE(waitUntil([&] { return reading.pageLinks(0).has_value(); }));
    EXPECT_EQ(reading.pageLinks(0)->size(), 2);
    ASSERT_TRUE(reading.pageLinks(1));
    EXPECT_TRUE(reading.pageLinks(1)->isEmpty());
    EXPECT_FALSE(reading.pageLinks(2));

    // From the page being read, around the book: the first match found is the current one.
    reading.setCentrePage(4);
    PdfSearch* search = reading.search();
    search->setQuery(QStringLiteral("baris3 kata"));
    ASSERT_TRUE(waitUntil([&] { return search->isFinished(); }));
    QList<int> pages;
    for (const PdfSearchMatch& match : search->matches())
        pages << match.page;
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(search->currentIndex(), 4);

    reading.setSpokenSentence(2, {QRectF(50, 60, 100, 20)});
    EXPECT_EQ(reading.spokenPage(), 2);

    reading.setDocument(nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reading.pageCount(), 0);
    EXPECT_TRUE(reading.outline().isEmpty());
    EXPECT_FALSE(reading.pageLinks(0));
    EXPECT_EQ(reading.spokenPage(), -1);
    EXPECT_TRUE(search->matches().isEmpty());
    EXPECT_EQ(search->query(), QStringLiteral("baris3 kata")) << "searched again on the next document";
}

} // namespace
} // namespace lorevane
