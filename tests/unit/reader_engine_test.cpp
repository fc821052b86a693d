// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader's engine behind its interface, on small real books: what a page, its text, its links and the outline
// come out as.
#include "reader_engine/poppler_engine.h"
#include "reader_engine/reader_engine.h"

#include "support/pdf_samples.h"
#include "support/scripted_reader_document.h"

#include <QBuffer>
#include <QDebug>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace lorevane;

namespace {

// Keeps a PDF's bytes, the device over them and the document read from it alive together. Tests
// make it as a local and check the document before use, since a failed open leaves it null.
struct OpenedBook {
    OpenedBook(ReaderEngine& engine, QByteArray pdf)
        : bytes(std::move(pdf))
        , buffer(&bytes)
    {
        // The buffer has to be open for reading before the engine gets it, because the document is
        // read through this device.
        buffer.open(QIODevice::ReadOnly);
        document = engine.open(&buffer);
    }
    // The order of these three members matters. They are destroyed from last to first, so the
    // document goes before the buffer it was opened on, and the buffer before the bytes it points
    // to.
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<ReaderDocument> document;
};

// Compares the four edges rather than position and size, so an error in width shows up in the
// right edge. A difference equal to the slack already fails, and so does a NaN edge, as it
// compares false.
bool near(QRectF a, QRectF b, qreal slack)
{
    return std::abs(a.left() - b.left()) < slack && std::abs(a.top() - b.top()) < slack &&
           std::abs(a.right() - b.right()) < slack && std::abs(a.bottom() - b.bottom()) < slack;
}

// Turns a rectangle into a std::string for the failure messages, which googletest can print
// directly.
std::string text(QRectF r) { return QDebug::toString(r).toStdString(); }

// Mean difference of the colour channels, 0 to 255, of two images as painted over white paper (an engine may leave
// the paper transparent).
double meanDifference(const QImage& a, const QImage& b)
{
    // QImage::pixel() returns colours not multiplied by alpha, so they are weighted here and the
    // uncovered share is filled with white. Black at alpha 128 becomes 0 + 127 = 127, and a fully
    // transparent pixel becomes 255 whatever its colour.
    const auto onWhite = [](QRgb p) {
        const int paper = 255 - qAlpha(p);
        return std::array{qRed(p) * qAlpha(p) / 255 + paper, qGreen(p) * qAlpha(p) / 255 + paper,
                          qBlue(p) * qAlpha(p) / 255 + paper};
    };
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The loops run over the size of a, so b must be at least as large. Callers pass
            // images of equal size.
            const auto p = onWhite(a.pixel(x, y));
            const auto q = onWhite(b.pixel(x, y));
            for (int c = 0; c < 3; ++c)
                sum += std::abs(p[c] - q[c]);
        }
    // The 3.0 comes first so that the whole product is computed in floating point. Two empty
    // images would give 0 / 0, a NaN that fails both EXPECT_LT and EXPECT_GT.
    return sum / (3.0 * a.width() * a.height());
}

class ReaderEngineTest : public ::testing::Test {
protected:
    // A fixture member, so it is made anew for each test and outlives the books that the test body
    // opens as locals.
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
    // Pages count from 0, so index 4 is the first one past the end of a four-page book.
    EXPECT_TRUE(book.document->pageSize(4).isEmpty());

    // The image size sets the scale: a page of 792 by 612 points asked for at twice that many
    // pixels. The empty region in the request below stands for the whole page.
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
    // Guards the check above, which two mostly white cuts could pass by chance. Moved down by 30
    // pixels, half the region's height, the text no longer lines up and the difference must be
    // clearly larger.
    EXPECT_GT(meanDifference(part, page.copy(region.translated(0, 30))), 5.0) << "and not another part";

    // Set before the call, so the render has to notice it without any help from timing.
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
    // Three lines of six words. The indexes used below rest on this, so the test stops here if the
    // count is wrong.
    ASSERT_EQ(page.words.size(), 18);
    for (qsizetype i = 0; i < page.words.size(); ++i) {
        const TextWord& word = page.words[i];
        // On its line: between that line's top and bottom, right of the text's left edge.
        const QRectF line = test::sampleLineArea(int(i / 6)).adjusted(-2, -4, 170, 4);
        EXPECT_TRUE(line.contains(word.box)) << word.text.toStdString() << text(word.box);
        // The first word of a line is skipped, because its left edge goes back to the margin and
        // lies left of the word before it.
        if (i > 0 && i % 6 != 0) {
            EXPECT_GT(word.box.left(), page.words[i - 1].box.right()) << "in reading order";
        }
        EXPECT_EQ(word.lineEnd, i % 6 == 5);
        // Stops the test on a mismatch, since last() below and the fixed character indexes further
        // down need these lists to be filled.
        ASSERT_EQ(word.characters.size(), word.text.size()) << "each character's box";
        // Half a point of slack on every side allows for rounding between a word's box and its
        // characters' boxes.
        EXPECT_TRUE(word.box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.characters.last()));
    }
    EXPECT_TRUE(book.document->text(2).isEmpty());

    // From the third character of "alpha" to the second of "gamma", whichever point comes first.
    const QPointF from = page.words[3].characters[2].center();
    // Both end characters belong to the span: from the "p" of "alpha" to the first "a" of "gamma"
    // gives "pha beta ga", with one box for each of the three words touched.
    const QPointF to = page.words[5].characters[1].center();
    for (const auto& [a, b] : {std::pair(from, to), std::pair(to, from)}) {
        const TextSpan span = page.between(a, b);
        EXPECT_EQ(span.text, QStringLiteral("pha beta ga"));
        EXPECT_EQ(span.boxes.size(), 3);
    }
    // Neither point lies on a word, so they snap to the first and last characters and the span
    // takes in the whole page, line breaks included.
    EXPECT_EQ(page.between(QPointF(0, 0), QPointF(419, 594)).text, page.plainText())
        << "off the text: nearest";

    // The query has a space where the page has a line break, between words 5 and 6. The outer list
    // holds matches and the inner one the boxes of a single match, here one for each word.
    const QList<QList<QRectF>> found = page.find(QStringLiteral("GAMMA halaman2 BARIS2"));
    ASSERT_EQ(found.size(), 1) << "case ignored, over a line break";
    ASSERT_EQ(found[0].size(), 3);
    EXPECT_TRUE(near(found[0][0], page.words[5].box, 0.5)) << text(found[0][0]);
    EXPECT_TRUE(near(found[0][2], page.words[7].box, 0.5)) << text(found[0][2]);
    const QList<QList<QRectF>> part = page.find(QStringLiteral("alp"));
    // "alpha" stands once on each of the three lines. Three of its five letters take up roughly 60
    // % of its width, so a box under 80 % shows that the match was not widened to the whole word.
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
    // These are indexes into the flat entries list. Entries 1 and 2 are missing from it, as they
    // are not at the top level.
    EXPECT_EQ(outline.topLevel, (QList<int>{0, 3}));
    // The first argument limits the number of entries, the second the depth. At depth 1 the two
    // top-level entries are left.
    EXPECT_EQ(book.document->outline(2, 32).entries.size(), 2) << "at most the entries asked for";
    EXPECT_EQ(book.document->outline(100, 1).entries.size(), 2) << "and only as deep";

    const QList<PdfLink> links = book.document->links(0);
    // The second page has no links, so this would catch links of page 0 being handed out for
    // another page.
    EXPECT_TRUE(book.document->links(1).isEmpty());
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].isInternal());
    // A link within the book carries a page index counted from 0 and a place on that page, while
    // one leading out carries its URL instead.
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
    // Both draws read the same bytes, so a difference between the images cannot come from the PDF
    // being generated twice.
    const QByteArray pdf = test::makeSamplePdf(2, 3);
    const RenderRequest request{1, QSize(595, 842), {}, true};
    // The book is closed when the lambda returns, so the image has to stand on its own after its
    // document is gone. A failed open yields a null image, which the size check below catches.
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
            // The comparisons add 0 or 1. A pixel counts as ink when its grey value is in the
            // darker half, below 128.
            opaque += qAlpha(pixel) == 255;
            ink += qGray(pixel) < 128;
        }
    EXPECT_EQ(opaque, before.width() * before.height());
    // Without this, two equally blank pages would pass the comparison at the end.
    EXPECT_GT(ink, 100) << "the page's text is drawn";

    // This second engine is there for its warm-up alone. Both draws go through the fixture's
    // engine, so what is tested is whether the warm-up changes state that engines share within the
    // process.
    const std::shared_ptr<ReaderEngine> started = startReaderEngine();
    // Without the wait, the second draw could run before the warm-up or in the middle of it, and
    // the comparison would prove nothing.
    started->threads().waitForDone();
    EXPECT_EQ(draw(), before);
}

TEST_F(ReaderEngineTest, WhatIsNoReadablePdfDoesNotOpen)
{
    // The data starts like a PDF but has no objects or cross-reference table behind the header.
    OpenedBook damaged(engine, QByteArray("%PDF-1.4 not really"));
    EXPECT_FALSE(damaged.document);
    // An open device with nothing to read, as distinct from the null device below. Both must give
    // a null document rather than a crash.
    OpenedBook empty(engine, QByteArray());
    EXPECT_FALSE(empty.document);
    EXPECT_FALSE(engine.open(nullptr));
}

// What a damaged or hostile book makes an engine say is bounded by the document's calls, whatever the engine.
TEST(ReaderLimits, APagesSizeIsReadableBoundedOrNone)
{
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    constexpr qreal side = ReaderLimits::kMaxPageSide;
    // The engine's claim is judged first and scaled afterwards. A height of 0.5 is refused
    // outright, while 1e12 by 2 is accepted and shrunk, with its short side held at the minimum.
    // Otherwise the proportions are kept: 2 * side by side is halved to side by side / 2. A side
    // of exactly the maximum passes unchanged.
    const struct {
        QSizeF engine;
        QSizeF bounded; // empty: unreadable
    } cases[] = {
        {{420, 595}, {420, 595}},
        {{side, 10}, {side, 10}},
        {{0, 595}, {}},
        {{-420, 595}, {}},
        {{420, 0.5}, {}},
        {{nan, 595}, {}},
        {{420, inf}, {}},
        {{1e9, 1e9}, {side, side}},
        {{2 * side, side}, {side, side / 2}},
        {{1e12, 2}, {side, ReaderLimits::kMinPageSide}}, // the short side kept at a point
    };
    for (const auto& c : cases) {
        // Names the row in failure messages, as all rows run through the same lines.
        SCOPED_TRACE(QDebug::toString(c.engine).toStdString());
        test::ScriptedReaderDocument document(3, c.engine);
        const QSizeF size = document.pageSize(1);
        // The rows written as {} hold a default QSizeF, which counts as empty.
        if (c.bounded.isEmpty()) {
            EXPECT_TRUE(size.isEmpty()) << QDebug::toString(size).toStdString();
            EXPECT_TRUE(document.render({1, {100, 100}, {}, true}).isNull()) << "no engine draws it";
            // A null image alone could also come from a failed drawing. The empty record shows
            // that the request was turned away beforehand.
            EXPECT_TRUE(document.renders().isEmpty());
        } else {
            EXPECT_NEAR(size.width(), c.bounded.width(), 1e-6);
            EXPECT_NEAR(size.height(), c.bounded.height(), 1e-6);
        }
    }
}

TEST(ReaderLimits, PagesOutsideTheBookAndHugeImagesNeverReachTheEngine)
{
    // The script claims far more pages than are allowed, so the index kMaxPages exists for the
    // engine but not for callers, who see the bounded count.
    test::ScriptedReaderDocument document(std::numeric_limits<int>::max());
    EXPECT_EQ(document.pageCount(), ReaderLimits::kMaxPages);
    // Gives the script a word to hand out, so that empty text below comes from the page check and
    // not from an empty script.
    document.pageText.words = {{QStringLiteral("kata"), {10, 10, 20, 10}, {}, false, true}};
    for (const int page : {-1, ReaderLimits::kMaxPages, std::numeric_limits<int>::max()}) {
        EXPECT_TRUE(document.pageSize(page).isEmpty());
        EXPECT_TRUE(document.render({page, {100, 100}, {}, true}).isNull());
        EXPECT_TRUE(document.text(page).isEmpty());
        EXPECT_TRUE(document.links(page).isEmpty());
    }
    // Still zero after twelve refused calls, four for each of the three page indexes.
    EXPECT_EQ(document.engineCalls(), 0);

    // Two limits are at work. Neither side of the whole image may exceed this one, even when the
    // region is small, as the rows with side + 1 show. The pixels to be drawn are limited too:
    // side by side with a region of 100 by 100 needs just 10,000, while 8000 by 8000 without a
    // region is refused.
    constexpr int side = ReaderLimits::kMaxImageSide;
    const struct {
        RenderRequest request;
        bool drawn;
    } renders[] = {
        {{0, {side, side}, {0, 0, 100, 100}, true}, true}, // a small part of a large page
        {{0, {side + 1, 100}, {0, 0, 10, 10}, true}, false},
        {{0, {100, side + 1}, {}, true}, false},
        {{0, {8000, 8000}, {}, true}, false}, // 64 M pixels
        {{0, {6000, 8000}, {}, true}, true},  // 48 M
        {{0, {0, 100}, {}, true}, false},
        {{0, {-5, -5}, {}, true}, false},
        {{0, {100, 100}, {200, 200, 10, 10}, true}, false}, // wholly outside the page
    };
    for (const auto& r : renders) {
        SCOPED_TRACE(QDebug::toString(r.request.imageSize).toStdString() + " " +
                     QDebug::toString(r.request.region).toStdString());
        // The counter runs on from row to row, so each row looks at its own increase.
        const int before = document.rendersStarted();
        EXPECT_EQ(!document.render(r.request).isNull(), r.drawn);
        EXPECT_EQ(document.rendersStarted() - before, r.drawn ? 1 : 0);
    }
    std::atomic_bool cancelled = true;
    const int before = document.rendersStarted();
    EXPECT_TRUE(document.render({0, {100, 100}, {}, true}, &cancelled).isNull());
    EXPECT_EQ(document.rendersStarted(), before) << "a render no longer wanted is not started";
}

TEST(ReaderLimits, TextLinksOutlineAndTitleAreBounded)
{
    test::ScriptedReaderDocument document(5);
    const QString longWord(5000, QLatin1Char('x'));
    QList<QRectF> characterBoxes;
    // The 5000 boxes of 0.01 points add up to 50, the width of the word's own box, so text and
    // boxes agree before the word is cut.
    for (int i = 0; i < longWord.size(); ++i)
        characterBoxes << QRectF(i * 0.01, 10, 0.01, 10);
    document.pageText.words << TextWord{longWord, {0, 10, 50, 10}, characterBoxes, true, false};
    document.pageText.words << TextWord{QStringLiteral("nan"), {std::nan(""), 0, 1, 1}, {}, true, false};
    // Three times the limit, so the list has to be cut even after the word without a place has
    // been dropped.
    for (int i = 0; i < 3 * ReaderLimits::kMaxWordsPerPage; ++i)
        document.pageText.words << TextWord{QStringLiteral("kata"), {10, 30, 20, 10}, {}, true, false};
    const PageText text = document.text(0);
    ASSERT_EQ(text.words.size(), ReaderLimits::kMaxWordsPerPage);
    EXPECT_EQ(text.words[0].text.size(), ReaderLimits::kMaxWordLength);
    EXPECT_EQ(text.words[0].characters.size(), ReaderLimits::kMaxWordLength) << "a box per character kept";
    EXPECT_EQ(text.words[1].text, QStringLiteral("kata")) << "a word with no place on the page is left out";
    // The cut falls in the middle of a long run of equal words, and the last one kept must still
    // close its line.
    EXPECT_TRUE(text.words.last().lineEnd);
    // All the words kept are "kata" except the long first one, hence one less than the limit.
    EXPECT_EQ(text.find(QStringLiteral("kata")).size(), ReaderLimits::kMaxWordsPerPage - 1);

    const QString longUrl = QStringLiteral("https://contoh.example/") + QString(10000, QLatin1Char('a'));
    // Bad links are dropped and the rest move up, so links[1] below is the fourth one added here.
    // A bad target place is milder than a bad area: that link stays and leads to its page, with
    // both coordinates set to 0, even the valid 5.
    document.pageLinks << PdfLink{{1, 1, 10, 10}, -1, {}, longUrl};
    document.pageLinks << PdfLink{{1, 1, 10, 10}, 7, {}, {}};            // beyond the book
    document.pageLinks << PdfLink{{std::nan(""), 1, 10, 10}, 2, {}, {}}; // nowhere on the page
    document.pageLinks << PdfLink{{1, 1, 10, 10}, 2, {std::nan(""), 5}, {}};
    for (int i = 0; i < 3 * ReaderLimits::kMaxLinksPerPage; ++i)
        document.pageLinks << PdfLink{{1, 1, 10, 10}, 3, {0, 100}, {}};
    const QList<PdfLink> links = document.links(0);
    ASSERT_EQ(links.size(), ReaderLimits::kMaxLinksPerPage);
    EXPECT_EQ(links[0].url.size(), ReaderLimits::kMaxUrlLength);
    EXPECT_EQ(links[1].page, 2);
    EXPECT_EQ(links[1].location, QPointF(0, 0)) << "a place that is no number is the page's top";
    EXPECT_EQ(links[2].page, 3);

    // Unlike links, outline entries with a bad target are kept, so the indexes in topLevel still
    // fit. "beyond" names page 9 of a book of 5 and loses both page and top, while "nan" keeps
    // page 2 and loses its top. For both fields -1 means none.
    document.bookOutline.entries = {{QString(5000, QLatin1Char('t')), 1, 0.5, -1, 0, {}},
                                    {QStringLiteral("beyond"), 9, 0.5, -1, 1, {}},
                                    {QStringLiteral("nan"), 2, std::nan(""), -1, 2, {}}};
    document.bookOutline.topLevel = {0, 1, 2};
    const PdfOutline outline = document.outline();
    ASSERT_EQ(outline.entries.size(), 3);
    EXPECT_EQ(outline.entries[0].title.size(), ReaderLimits::kMaxTitleLength);
    EXPECT_EQ(outline.entries[1].page, -1);
    EXPECT_EQ(outline.entries[1].top, -1);
    EXPECT_EQ(outline.entries[2].page, 2);
    EXPECT_EQ(outline.entries[2].top, -1);

    // The book's title is cut at the same length as an outline entry's.
    document.setTitle(QString(100000, QLatin1Char('j')));
    EXPECT_EQ(document.title().size(), ReaderLimits::kMaxTitleLength);
}

TEST(ReaderLimits, AnOversizedPagesTextAndLinksAreScaledWithIt)
{
    // The longer side decides the factor, here 1/4, and it applies to both directions. The page
    // comes out at the full limit wide and half of it high.
    test::ScriptedReaderDocument document(2,
                                          {4 * ReaderLimits::kMaxPageSide, 2 * ReaderLimits::kMaxPageSide});
    document.pageText.words = {
        {QStringLiteral("ab"), {400, 800, 40, 20}, {{400, 800, 20, 20}, {420, 800, 20, 20}}, false, true}};
    document.pageLinks = {{{400, 800, 40, 20}, 1, {0, 4000}, {}}};
    const PageText text = document.text(0);
    ASSERT_EQ(text.words.size(), 1);
    // Position and size are both divided by 4: 400, 800, 40, 20 becomes 100, 200, 10, 5. The
    // second character moves from 420 to 105.
    EXPECT_EQ(text.words[0].box, QRectF(100, 200, 10, 5));
    EXPECT_EQ(text.words[0].characters.value(1), QRectF(105, 200, 5, 5));
    const QList<PdfLink> links = document.links(0);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].area, QRectF(100, 200, 10, 5));
    // The target height is scaled as well, 4000 / 4 = 1000. Left as it was, the link would lead to
    // the wrong place on the bounded page.
    EXPECT_EQ(links[0].location, QPointF(0, 1000)) << "in its target page's bounded points";
}

// A real book whose page claims a size no page has: Poppler reads it, the document bounds it, and a render at the
// view's size draws the whole page into it.
TEST_F(ReaderEngineTest, ARealPageOfAbsurdSizeIsBoundedAndStillDrawn)
{
    QByteArray pdf = test::makeSamplePdf(1, 2);
    const qsizetype box = pdf.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    // The closing bracket is left out of the replaced range and stays where it is.
    const qsizetype end = pdf.indexOf(']', box);
    // Same length, so the cross-reference table stays right.
    const QByteArray huge = QByteArray("/MediaBox [0 0 900000000 900000000").leftJustified(end - box, ' ');
    // leftJustified() pads with spaces but does not shorten, so an original box shorter than the
    // new text would give a longer result and shift every offset after it. The test stops here in
    // that case.
    ASSERT_EQ(huge.size(), end - box) << pdf.mid(box, end - box + 1).toStdString();
    pdf.replace(box, end - box, huge);
    OpenedBook book(engine, pdf);
    ASSERT_TRUE(book.document);
    // Both sides are equally far over the limit, so the page stays square and the 400 by 400 image
    // below fits its shape.
    EXPECT_EQ(book.document->pageSize(0), QSizeF(ReaderLimits::kMaxPageSide, ReaderLimits::kMaxPageSide));
    const QImage page = book.document->render({0, {400, 400}, {}, true});
    EXPECT_EQ(page.size(), QSize(400, 400));
}

} // namespace
