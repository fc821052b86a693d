// The reader's engine behind its interface, on small real books: what a page, its text, its links and the outline
// come out as.
#include "app/reader/engine/poppler_engine.h"
#include "app/reader/reader_engine.h"

#include "support/pdf_samples.h"

#include <QBuffer>
#include <QDebug>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <future>

using namespace lorevane;

namespace {

struct OpenedBook {
    OpenedBook(ReaderEngine& engine, QByteArray pdf)
        : bytes(std::move(pdf))
        , buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        document = engine.open(&buffer);
    }
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<ReaderDocument> document;
};

bool near(QRectF a, QRectF b, qreal slack)
{
    return std::abs(a.left() - b.left()) < slack && std::abs(a.top() - b.top()) < slack &&
           std::abs(a.right() - b.right()) < slack && std::abs(a.bottom() - b.bottom()) < slack;
}

std::string text(QRectF r) { return QDebug::toString(r).toStdString(); }

// Mean difference of the colour channels, 0 to 255, of two images as painted over white paper (an engine may leave
// the paper transparent).
double meanDifference(const QImage& a, const QImage& b)
{
    const auto onWhite = [](QRgb p) {
        const int paper = 255 - qAlpha(p);
        return std::array{qRed(p) * qAlpha(p) / 255 + paper, qGreen(p) * qAlpha(p) / 255 + paper,
                          qBlue(p) * qAlpha(p) / 255 + paper};
    };
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const auto p = onWhite(a.pixel(x, y));
            const auto q = onWhite(b.pixel(x, y));
            for (int c = 0; c < 3; ++c)
                sum += std::abs(p[c] - q[c]);
        }
    return sum / (3.0 * a.width() * a.height());
}

class ReaderEngineTest : public ::testing::Test {
protected:
    PopplerEngine engine;
};

TEST_F(ReaderEngineTest, PagesAreSizedAndDrawnWholeOrByRegionAtTheAskedScale)
{
    OpenedBook book(engine, test::makeMixedSizePdf(4));
    ASSERT_TRUE(book.document);
    ASSERT_EQ(book.document->pageCount(), 4);
    for (int page = 0; page < 4; ++page) {
        // QPdfWriter rounds A6 down a point.
        const QSizeF size = book.document->pageSize(page);
        EXPECT_NEAR(size.width(), test::mixedPageSize(page).width(), 1) << page;
        EXPECT_NEAR(size.height(), test::mixedPageSize(page).height(), 1) << page;
    }
    EXPECT_TRUE(book.document->pageSize(4).isEmpty());

    const QSize whole(792 * 2, 612 * 2);
    const QImage page = book.document->render({1, whole, {}, true});
    ASSERT_EQ(page.size(), whole);
    EXPECT_EQ(page.format(), QImage::Format_ARGB32_Premultiplied);
    // The line of text, 2 pixels a point: a region over it matches the same pixels of the whole page.
    const QRect region(test::kSampleLeft * 2 - 10, (test::kSampleTop - 16) * 2, 300, 60);
    const QImage part = book.document->render({1, whole, region, true});
    ASSERT_EQ(part.size(), region.size());
    const QImage cut = page.copy(region);
    EXPECT_LT(meanDifference(part, cut), 2.0) << "the region is the same part of the page at the same scale";
    EXPECT_GT(meanDifference(part, page.copy(region.translated(0, 30))), 5.0) << "and not another part";

    std::atomic_bool cancelled = true;
    EXPECT_TRUE(book.document->render({1, whole, {}, true}, &cancelled).isNull());
    EXPECT_TRUE(book.document->render({9, whole, {}, true}).isNull());
}

TEST_F(ReaderEngineTest, TheTextLayerHoldsThePagesWordsInReadingOrderWithTheirBoxes)
{
    OpenedBook book(engine, test::makeSamplePdf(2, 3));
    ASSERT_TRUE(book.document);
    const PageText page = book.document->text(1);
    EXPECT_EQ(page.plainText(), test::sampleLine(1, 0) + QLatin1Char('\n') + test::sampleLine(1, 1) +
                                    QLatin1Char('\n') + test::sampleLine(1, 2));
    ASSERT_EQ(page.words.size(), 18);
    for (qsizetype i = 0; i < page.words.size(); ++i) {
        const TextWord& word = page.words[i];
        // On its line: between that line's top and bottom, right of the text's left edge.
        const QRectF line = test::sampleLineArea(int(i / 6)).adjusted(-2, -4, 170, 4);
        EXPECT_TRUE(line.contains(word.box)) << word.text.toStdString() << text(word.box);
        if (i > 0 && i % 6 != 0) {
            EXPECT_GT(word.box.left(), page.words[i - 1].box.right()) << "in reading order";
        }
        EXPECT_EQ(word.lineEnd, i % 6 == 5);
        ASSERT_EQ(word.characters.size(), word.text.size()) << "each character's box";
        EXPECT_TRUE(word.box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.characters.last()));
    }
    EXPECT_TRUE(book.document->text(2).isEmpty());

    // From the third character of "alpha" to the second of "gamma", whichever point comes first.
    const QPointF from = page.words[3].characters[2].center();
    const QPointF to = page.words[5].characters[1].center();
    for (const auto& [a, b] : {std::pair(from, to), std::pair(to, from)}) {
        const TextSpan span = page.between(a, b);
        EXPECT_EQ(span.text, QStringLiteral("pha beta ga"));
        EXPECT_EQ(span.boxes.size(), 3);
    }
    EXPECT_EQ(page.between(QPointF(0, 0), QPointF(419, 594)).text, page.plainText())
        << "off the text: nearest";

    const QList<QList<QRectF>> found = page.find(QStringLiteral("GAMMA halaman2 BARIS2"));
    ASSERT_EQ(found.size(), 1) << "case ignored, over a line break";
    ASSERT_EQ(found[0].size(), 3);
    EXPECT_TRUE(near(found[0][0], page.words[5].box, 0.5)) << text(found[0][0]);
    EXPECT_TRUE(near(found[0][2], page.words[7].box, 0.5)) << text(found[0][2]);
    const QList<QList<QRectF>> part = page.find(QStringLiteral("alp"));
    ASSERT_EQ(part.size(), 3);
    EXPECT_LT(part[0][0].width(), page.words[3].box.width() * 0.8)
        << "a match within a word covers only its own";
    EXPECT_TRUE(page.find(QStringLiteral("delta")).isEmpty());
}

TEST_F(ReaderEngineTest, TheOutlineAndLinksAreReadAsTheBookHasThem)
{
    OpenedBook book(engine, test::makeNavigablePdf());
    ASSERT_TRUE(book.document);
    const qreal height = book.document->pageSize(0).height();
    const PdfOutline outline = book.document->outline();
    EXPECT_EQ(test::outlineShape(outline, height), test::kNavigableOutline);
    EXPECT_EQ(outline.topLevel, (QList<int>{0, 3}));
    EXPECT_EQ(book.document->outline(2, 32).entries.size(), 2) << "at most the entries asked for";
    EXPECT_EQ(book.document->outline(100, 1).entries.size(), 2) << "and only as deep";

    const QList<PdfLink> links = book.document->links(0);
    EXPECT_TRUE(book.document->links(1).isEmpty());
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].isInternal());
    EXPECT_EQ(links[0].page, 2);
    EXPECT_NEAR(links[0].location.y(), 200, 1);
    EXPECT_TRUE(near(links[0].area, test::sampleLineArea(1), 1)) << text(links[0].area);
    EXPECT_FALSE(links[1].isInternal());
    EXPECT_EQ(links[1].url, QString::fromLatin1(test::kSampleOutsideUrl));
    EXPECT_TRUE(near(links[1].area, test::sampleLineArea(3), 1)) << text(links[1].area);
}

// The engine's warm-up on its thread changes nothing a book shows: the same page comes out bit for bit before it
// and after it, when the first book has long closed, and every pixel is opaque (the paper is drawn).
TEST_F(ReaderEngineTest, APageComesOutTheSameOpaqueImageBeforeAndAfterTheWarmUp)
{
    const QByteArray pdf = test::makeSamplePdf(2, 3);
    const RenderRequest request{1, QSize(595, 842), {}, true};
    const auto draw = [&] {
        OpenedBook book(engine, pdf);
        return book.document ? book.document->render(request) : QImage();
    };
    const QImage before = draw();
    ASSERT_EQ(before.size(), request.imageSize);
    ASSERT_EQ(before.format(), QImage::Format_ARGB32_Premultiplied);
    int opaque = 0;
    int ink = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb pixel = before.pixel(x, y);
            opaque += qAlpha(pixel) == 255;
            ink += qGray(pixel) < 128;
        }
    EXPECT_EQ(opaque, before.width() * before.height());
    EXPECT_GT(ink, 100) << "the page's text is drawn";

    startReaderEngine();
    std::promise<void> afterWarmUp;
    readerEngineThread().start([&] { afterWarmUp.set_value(); });
    afterWarmUp.get_future().wait();
    EXPECT_EQ(draw(), before);
}

TEST_F(ReaderEngineTest, WhatIsNoReadablePdfDoesNotOpen)
{
    OpenedBook damaged(engine, QByteArray("%PDF-1.4 not really"));
    EXPECT_FALSE(damaged.document);
    OpenedBook empty(engine, QByteArray());
    EXPECT_FALSE(empty.document);
    EXPECT_FALSE(engine.open(nullptr));
}

} // namespace
