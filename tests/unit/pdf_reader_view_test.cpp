// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader view on its own: a long or mixed book laid out progressively around what the reader looks at, and
// the order, dropping and freshness of page renders.
#include "app/pinned_strings.h"
#include "app/reader/open_book.h"
#include "app/reader/pdf_outline_panel.h"
#include "app/reader/pdf_reader_view.h"
#include "app/ui/notice.h"
#include "reader_engine/pdf_outline.h"
#include "reader_engine/poppler_engine.h"
#include "reader_engine/reader_jobs.h"

#include "support/pdf_samples.h"
#include "support/scripted_reader_document.h"
#include "support/shown_text.h"
#include "support/task_helpers.h"
#include "support/test_reader_engine.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QLabel>
#include <QMutex>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>
#include <QTreeView>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <thread>

using namespace lorevane;

namespace {

// A PDF held in memory as the viewer holds a decrypted book.
struct LoadedPdf {
    explicit LoadedPdf(QByteArray pdf)
        : bytes(std::move(pdf))
        , buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        document = PopplerEngine().open(&buffer);
    }
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<ReaderDocument> document;
};

// Stands in for the engine's renderer: records every request and answers it only when the test lets it
// through, with a plain image of the colour the test has chosen by then.
class HeldRenderer {
public:
    PdfReaderView::PageRenderer function()
    {
        return [this](ReaderDocument*, int page, QSize size) {
            QMutexLocker lock(&m_mutex);
            m_calls.append({page, size});
            m_changed.wakeAll();
            while (m_permits == 0 && !m_open)
                m_changed.wait(&m_mutex);
            if (!m_open)
                --m_permits;
            QImage image(size, QImage::Format_ARGB32);
            image.fill(m_colour);
            return image;
        };
    }
    void release(QColor colour)
    {
        QMutexLocker lock(&m_mutex);
        m_colour = colour;
        ++m_permits;
        m_changed.wakeAll();
    }
    // Every request from now on is answered at once.
    void open(QColor colour = Qt::blue)
    {
        QMutexLocker lock(&m_mutex);
        m_colour = colour;
        m_open = true;
        m_changed.wakeAll();
    }
    QList<std::pair<int, QSize>> calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_changed;
    QList<std::pair<int, QSize>> m_calls;
    int m_permits = 0;
    bool m_open = false;
    QColor m_colour = Qt::blue;
};

bool shows(const QImage& image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST(PdfReaderView, RealSizesArriveWithoutMovingThePageUnderTheCentreAndEndInTheExactLayout)
{
    const QByteArray pdf = test::makeMixedSizePdf(40);
    for (const int start : {0, 25}) {
        SCOPED_TRACE("opened at page index " + std::to_string(start));
        LoadedPdf book(pdf);
        ASSERT_EQ(book.document->pageCount(), 40);
        ASSERT_EQ(book.document->pageSize(1), test::mixedPageSize(1)) << "the fixture's sizes are real";

        OpenBook reading(test::readerEngine());
        PdfReaderView view(&reading);
        // Scroll bars that come and go resize the viewport, which keeps its top instead: not what this is about.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(640, 480);
        view.show();
        const QPointF centre(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
        PdfPagePoint underCentre;
        QList<QPointF> heldAt; // where that page point was after each correction
        QObject::connect(&view, &PdfReaderView::layoutChanged,
                         [&] { heldAt << view.viewportPointOf(underCentre); });
        view.setDocument(book.document.get(), start);
        underCentre = view.pagePointAt(centre);
        EXPECT_FALSE(view.isLayoutExact()) << "shown before every size is known";
        EXPECT_EQ(view.currentPage(), start);
        EXPECT_DOUBLE_EQ(view.zoom(), 1);

        ASSERT_TRUE(test::waitUntil([&] { return view.isLayoutExact() && view.isPageRendered(start); }));
        if (start > 0) {
            EXPECT_FALSE(heldAt.isEmpty()) << "the pages above were laid out at a wrong estimate";
        }
        // Vertically; sideways a page that turns out wider than the viewport starts at the strip's left edge.
        for (const QPointF& at : heldAt)
            EXPECT_NEAR(at.y(), centre.y(), 1.0);

        PdfPageLayout exact;
        QList<QSizeF> sizes;
        for (int page = 0; page < book.document->pageCount(); ++page)
            sizes << book.document->pageSize(page);
        exact.setPageSizes(sizes);
        exact.setScale(view.pageLayout().scale());
        exact.setViewportWidth(view.viewport()->width());
        for (int page = 0; page < exact.pageCount(); ++page)
            EXPECT_EQ(view.pageLayout().pageRect(page), exact.pageRect(page)) << "page index " << page;
        EXPECT_EQ(view.verticalScrollBar()->maximum(),
                  int(std::ceil(exact.contentSize().height())) - view.viewport()->height())
            << "the scroll bar ends at the real length";
        if (start == 0) {
            EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "a book opened at its start stays at its top";
        }
    }
}

TEST(PdfReaderView, ARenderThatEndsAfterAZoomIsNeverPainted)
{
    LoadedPdf book(test::makeSamplePdf(3, 5));
    HeldRenderer renderer;
    OpenBook reading(test::readerEngine());
    PdfReaderView view(&reading);
    view.resize(600, 400);
    view.show();
    view.setPageRenderer(renderer.function());
    const auto letGo = qScopeGuard([&] { renderer.open(); });
    view.setDocument(book.document.get());
    ASSERT_TRUE(test::waitUntil([&] { return renderer.calls().size() == 1; }));
    const QSize atZoomOne = renderer.calls()[0].second;

    view.setZoom(2);
    renderer.release(Qt::red); // the zoom-1 image ends now
    ASSERT_TRUE(test::waitUntil([&] { return renderer.calls().size() == 2; }));
    EXPECT_EQ(renderer.calls()[1].first, 0);
    EXPECT_GT(renderer.calls()[1].second.width(), atZoomOne.width()) << "asked again at the new zoom";
    EXPECT_FALSE(view.isPageRendered(0));
    EXPECT_FALSE(shows(view.viewport()->grab().toImage(), Qt::red)) << "the stale image is not painted";

    renderer.release(Qt::blue);
    ASSERT_TRUE(test::waitUntil([&] { return view.isPageRendered(0); }));
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_TRUE(shows(shot, Qt::blue));
    EXPECT_FALSE(shows(shot, Qt::red));
}

TEST(PdfReaderView, AFastScrollThroughALongBookRendersOnlyWhereItEndsVisiblePagesFirst)
{
    LoadedPdf book(test::makeSamplePdf(300, 1));
    HeldRenderer renderer;
    OpenBook reading(test::readerEngine());
    PdfReaderView view(&reading);
    view.resize(600, 400);
    view.setSmoothScrolling(false);
    view.show();
    view.setPageRenderer(renderer.function());
    const auto letGo = qScopeGuard([&] { renderer.open(); });
    view.setDocument(book.document.get());
    ASSERT_TRUE(test::waitUntil([&] { return renderer.calls().size() == 1; }));
    EXPECT_EQ(renderer.calls()[0].first, 0);

    // Through the whole book while the first render is still held.
    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 1; step <= 200; ++step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 200));
        QCoreApplication::processEvents();
    }
    renderer.open();
    const qreal top = view.scrollOffset().y();
    const auto [first, last] = view.pageLayout().pagesBetween(top, top + view.viewport()->height());
    ASSERT_EQ(last, 299);
    ASSERT_TRUE(test::waitUntil([&, first = first] { return view.isPageRendered(first - 1); }))
        << "the neighbour above is rendered too";

    const QList<std::pair<int, QSize>> calls = renderer.calls();
    ASSERT_EQ(calls.size(), 1 + (last - first + 1) + 1) << "the held page, the visible ones, one neighbour";
    for (int i = 0; i <= last - first; ++i)
        EXPECT_EQ(calls[1 + i].first, first + i) << "visible pages first, top to bottom";
    EXPECT_EQ(calls.last().first, first - 1);
}

// A view showing one scripted document, opened as a book is: through the book's engine, from a device.
struct ScriptedBook {
    explicit ScriptedBook(std::unique_ptr<test::ScriptedReaderDocument> scripted, QSize size = {600, 800})
        : document(scripted.get())
        , gate(scripted->gate)
        , reading(
              std::make_unique<OpenBook>(std::make_shared<test::ScriptedReaderEngine>(std::move(scripted))))
        , view(std::make_unique<PdfReaderView>(reading.get()))
    {
        view->setSmoothScrolling(false);
        view->resize(size);
        view->show();
        view->openDocument(std::make_shared<QBuffer>());
    }
    test::ScriptedReaderDocument* document; // until the view lets go of it
    std::shared_ptr<test::RenderGate> gate;
    std::unique_ptr<OpenBook> reading;
    std::unique_ptr<PdfReaderView> view;
};

TEST(PdfReaderView, ClosingOrReplacingTheBookNeverWaitsForARenderUnderWayWhichFreesItLast)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "another book opens" : "the view closes");
        struct Freed {
            std::atomic_bool document = false;
            std::atomic_bool device = false;
            std::atomic_bool deviceAfterDocument = false;
            std::atomic<QThread*> thread = nullptr;
        };
        const auto freed = std::make_shared<Freed>();
        auto scripted = std::make_unique<test::ScriptedReaderDocument>(3);
        scripted->onDestroyed = [freed] {
            freed->thread = QThread::currentThread();
            freed->document = true;
        };
        const std::shared_ptr<test::RenderGate> gate = scripted->gate;
        gate->hold(true);
        // Should closing wait for the render, the render is let go after a while so that the test ends.
        std::mutex safetyMutex;
        std::condition_variable safetyWake;
        bool done = false;
        std::thread safety([&] {
            std::unique_lock lock(safetyMutex);
            safetyWake.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
            gate->release();
        });
        const auto finish = qScopeGuard([&] {
            {
                std::lock_guard lock(safetyMutex);
                done = true;
            }
            safetyWake.notify_one();
            safety.join();
        });

        auto reading =
            std::make_unique<OpenBook>(std::make_shared<test::ScriptedReaderEngine>(std::move(scripted)));
        auto view = std::make_unique<PdfReaderView>(reading.get());
        view->resize(600, 800);
        view->show();
        {
            auto device = std::make_shared<QBuffer>();
            QObject::connect(device.get(), &QObject::destroyed, [freed] {
                freed->deviceAfterDocument = freed->document.load();
                freed->device = true;
            });
            view->openDocument(std::move(device));
        }
        ASSERT_TRUE(test::waitUntil([&] { return !gate->renders().isEmpty(); }));

        if (replace) {
            view->openDocument(std::make_shared<QBuffer>());
            EXPECT_TRUE(gate->isHeld()) << "opening another book did not wait for the render";
            EXPECT_TRUE(test::waitUntil([&] { return view->hasDocumentError(); }))
                << "the next book's load is not stuck behind the render (this engine reads nothing after "
                   "one)";
            EXPECT_TRUE(gate->isHeld());
        } else {
            view.reset();
            reading.reset();
            EXPECT_TRUE(gate->isHeld()) << "closing did not wait for the render";
        }
        EXPECT_FALSE(freed->document) << "the render under way still holds the document";
        EXPECT_FALSE(freed->device);

        gate->release();
        ASSERT_TRUE(test::waitUntil([&] { return freed->device.load(); }));
        EXPECT_TRUE(freed->deviceAfterDocument) << "the document goes before the device it reads";
        EXPECT_NE(freed->thread.load(), QThread::currentThread())
            << "freed by the worker, the last to hold it";
        EXPECT_EQ(gate->renders().size(), 1);
        if (view) {
            QCoreApplication::processEvents();
            EXPECT_EQ(view->document(), nullptr) << "nothing of the first book came back to the view";
        }
    }
}

TEST(PdfReaderView, ARenderScrolledAwayIsStoppedSoThatThePagesInViewComeNext)
{
    // The start page is drawn with the opening; the reader then moves on to page 20, which the engine holds.
    ScriptedBook book(std::make_unique<test::ScriptedReaderDocument>(60));
    ASSERT_TRUE(test::waitUntil([&] { return book.view->isPageRendered(0); }));
    book.gate->hold();
    book.view->goToPage(20);
    ASSERT_TRUE(test::waitUntil([&] { return book.gate->renders().constLast().page == 20; }));
    book.view->goToPage(40);
    EXPECT_TRUE(test::waitUntil([&] {
        const QList<RenderRequest> renders = book.gate->renders();
        return std::any_of(renders.cbegin(), renders.cend(),
                           [](const RenderRequest& r) { return r.page == 40; });
    })) << "page 40 is drawn while the engine would still be drawing page 20";
    EXPECT_FALSE(book.view->isPageRendered(20));
    book.gate->release();
    EXPECT_TRUE(test::waitUntil([&] { return book.view->isPageRendered(40); }));
}

TEST(PdfReaderView, HugePagesAreDrawnWithinTheImageBoundAndALongBookOfThemScrollsToItsEnd)
{
    constexpr qreal side = ReaderLimits::kMaxPageSide;
    ScriptedBook book(
        std::make_unique<test::ScriptedReaderDocument>(ReaderLimits::kMaxPages, QSizeF(side, side)));
    ASSERT_TRUE(test::waitUntil([&] { return book.view->isPageRendered(0); }));
    book.view->setZoom(PdfReaderView::kMaxZoom);
    ASSERT_TRUE(test::waitUntil([&] { return book.view->isPageRendered(book.view->currentPage()); }));
    for (const RenderRequest& render : book.gate->renders()) {
        EXPECT_LE(render.imageSize.width(), ReaderLimits::kMaxImageSide);
        EXPECT_LE(qint64(render.imageSize.width()) * render.imageSize.height(),
                  ReaderLimits::kMaxImagePixels);
        EXPECT_GT(render.imageSize.width(), 1000) << "drawn as large as allowed, not dropped";
    }
    // Far more strip than a scroll bar's int reaches: the end is out of reach, but the strip scrolls.
    QScrollBar* bar = book.view->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 1'000'000'000);
    book.view->goToPage(5000);
    EXPECT_EQ(book.view->currentPage(), 5000);
    book.view->goToPage(ReaderLimits::kMaxPages - 1);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The queue on its own: whenever its worker is free it asks the picker for work on what is in view, runs a queued
// task only when there is none, and asks for background work last; a render for a document it no longer works
// for never comes back.
TEST(ReaderJobs, AsksForWorkInViewThenRunsQueuedTasksThenAsksForBackgroundWork)
{
    using Job = ReaderJobs::PageJob;
    test::ScriptedReaderDocument document(3);
    test::ScriptedReaderDocument next(3);
    ReaderJobs jobs(nullptr);
    QList<Job> inView = {Job::render(0, {10, 20})};
    QList<Job> background = {Job::measure({1, 2}, false)};
    QStringList log;
    jobs.setJobPicker([&](ReaderJobs::Urgency urgency) {
        const bool now = urgency == ReaderJobs::Urgency::InView;
        log << (now ? QStringLiteral("in view?") : QStringLiteral("background?"));
        QList<Job>& from = now ? inView : background;
        return from.isEmpty() ? Job() : from.takeFirst();
    });
    QObject::connect(&jobs, &ReaderJobs::pageRendered, [&](int page, QSize size, const QImage& image) {
        log << QStringLiteral("drawn %1 %2x%3 %4")
                   .arg(page)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(image.width());
    });
    QObject::connect(&jobs, &ReaderJobs::sizesRead, [&](const QList<std::pair<int, QSizeF>>& sizes) {
        QString line = QStringLiteral("sizes");
        for (const auto& [page, size] : sizes)
            line += QStringLiteral(" %1").arg(page);
        log << line;
    });
    QObject owner;
    jobs.setDocument(&document);
    jobs.queueTask(&owner, [&](ReaderDocument* on) -> std::function<void()> {
        const bool right = on == &document;
        return [&log, right] { log << QStringLiteral("task %1").arg(right); };
    });
    ASSERT_TRUE(test::waitUntil([&] { return log.size() == 9; }))
        << log.join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(log, (QStringList{"in view?", "drawn 0 10x20 10", "in view?", "task 1", "in view?",
                                "background?", "sizes 1 2", "in view?", "background?"}));

    // A render held by the engine when the document changes is stopped and waited for (the caller owns the
    // document), and what it drew is dropped.
    document.gate->hold();
    log.clear();
    inView = {Job::render(1, {10, 20})};
    jobs.startNext();
    ASSERT_TRUE(test::waitUntil([&] { return document.rendersStarted() == 2; }));
    jobs.setDocument(&next);
    EXPECT_EQ(jobs.document(), &next);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"in view?"})
        << "nothing came back of the render, and nothing new was asked for";
}

// What a book writes (an outline entry, a link's address) is shown as written: never as markup, which would draw
// tags and could load images.
TEST(PdfReaderView, TextsFromTheBookAreShownAsWrittenNeverAsMarkup)
{
    using test::shownText;
    const QString hostile = test::kMarkupTitle;
    ASSERT_NE(shownText(hostile), hostile) << "shown as markup unless kept plain";

    auto scripted = std::make_unique<test::ScriptedReaderDocument>(3);
    const QString url = QStringLiteral("https://contoh.example/") + hostile;
    scripted->pageLinks = {{{100, 100, 200, 40}, -1, {}, url}};
    scripted->bookOutline.entries = {{hostile, 1, 0, -1, 0, {}}, {hostile, -1, -1, -1, 1, {}}};
    scripted->bookOutline.topLevel = {0, 1};
    OpenBook reading(std::make_shared<test::ScriptedReaderEngine>(std::move(scripted)));
    PdfReaderView view(&reading);
    view.resize(600, 800);
    PdfOutlinePanel outline(&reading);
    view.show();
    view.openDocument(std::make_shared<QBuffer>());
    ASSERT_TRUE(test::waitUntil([&] { return view.pageLinks(0).has_value() && outline.hasOutline(); }));

    const QPoint onLink = view.viewportPointOf({0, QPointF(200, 120)}).toPoint();
    QHelpEvent help(QEvent::ToolTip, onLink, view.viewport()->mapToGlobal(onLink));
    QCoreApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(shownText(QToolTip::text()), QStringLiteral("Tautan ke luar buku tidak dibuka: ") + url);

    QAbstractItemModel* model = outline.tree()->model();
    EXPECT_EQ(shownText(model->index(0, 0).data(Qt::ToolTipRole).toString()),
              hostile + QStringLiteral(" (halaman 2)"));
    EXPECT_EQ(shownText(model->index(1, 0).data(Qt::ToolTipRole).toString()), hostile);
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), hostile)
        << "a tree's items paint plain text";

    // A notice naming a book that failed to download.
    QWidget page;
    page.resize(600, 400);
    showNotice(&page, QStringLiteral("Buku gagal diunduh: ") + hostile);
    const QLabel* notice = page.findChild<QLabel*>(pinned::app::objects::kNotice);
    ASSERT_TRUE(notice);
    EXPECT_EQ(shownText(notice->text(), notice->textFormat()),
              QStringLiteral("Buku gagal diunduh: ") + hostile);
}

} // namespace

// Where the reader left a book: the view opens with that place at its top and that zoom, says which page is
// under its centre and where the reader is as it moves, goes to a page on request, and inverts the pages for night
// reading.
TEST(PdfReaderView, OpensWhereTheReaderLeftItFollowsTheCentrePageAndReadsAtNight)
{
    LoadedPdf book(test::makeSamplePdf(30, 5));
    ASSERT_EQ(book.document->pageCount(), 30);
    OpenBook reading(test::readerEngine());
    PdfReaderView view(&reading);
    view.setSmoothScrolling(false);
    view.resize(640, 480);
    HeldRenderer renderer;
    renderer.open(Qt::white);
    view.setPageRenderer(renderer.function());
    view.show();
    QList<int> centres;
    QObject::connect(&view, &PdfReaderView::centrePageChanged, [&](int page) { centres << page; });

    view.setDocument(book.document.get(), 12, 0.5, 2);
    EXPECT_EQ(view.currentPage(), 12);
    EXPECT_NEAR(view.currentPageOffset(), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(view.zoom(), 2);
    EXPECT_EQ(centres, QList<int>{view.centrePage()});
    ASSERT_TRUE(test::waitUntil([&] { return view.isPageRendered(12); }));
    EXPECT_TRUE(renderer.calls().size() > 0 && renderer.calls().first().first == 12)
        << "page 1 was never drawn";

    view.goToPage(20);
    EXPECT_EQ(view.currentPage(), 20);
    EXPECT_NEAR(view.currentPageOffset(), 0, 0.01);
    EXPECT_EQ(centres.last(), view.centrePage());
    EXPECT_EQ(view.centrePage(), 20);

    // A page drawn white comes out black at night, and white again by day.
    ASSERT_TRUE(test::waitUntil([&] { return view.isPageRendered(20); }));
    const QPoint inside = view.viewportPointOf({20, QPointF(20, 20)}).toPoint();
    const auto colourAt = [&] {
        QImage image(view.viewport()->size(), QImage::Format_RGB32);
        view.viewport()->render(&image);
        return image.pixelColor(inside);
    };
    EXPECT_EQ(colourAt(), QColor(Qt::white));
    view.setNightMode(true);
    EXPECT_EQ(colourAt(), QColor(Qt::black));
    view.setNightMode(false);
    EXPECT_EQ(colourAt(), QColor(Qt::white));

    // The book knows where the reader is (what the viewer saves) as the view scrolls, not only as it zooms.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 100);
    const ReadingPosition here{view.currentPage(), view.currentPageOffset(), view.zoom()};
    EXPECT_GT(here.offset, 0);
    EXPECT_EQ(reading.position(), here);

    // A first opening keeps its defaults: page 1, zoom 1, the top.
    view.setDocument(book.document.get());
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
}

// A book opened from its file comes with its start page already drawn by the load, at exactly the size the
// layout gives it (zoomed, on a page of another size than the first), or drawn by the view's own renderer when
// one replaces the engine's.
TEST(PdfReaderView, AnOpenedBookShowsItsStartPageAtTheLayoutsSizeFromTheFirstSignal)
{
    struct Case {
        QByteArray pdf;
        int start;
        qreal zoom;
    };
    const QList<Case> cases = {
        {test::makeSamplePdf(30, 5), 0, 1},
        {test::makeSamplePdf(30, 5), 29, 1.37},
        {test::makeMixedSizePdf(4), 1, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " zoom " << c.zoom);
        auto buffer = std::make_shared<QBuffer>();
        buffer->setData(c.pdf);
        buffer->open(QIODevice::ReadOnly);
        OpenBook reading(test::readerEngine());
        PdfReaderView view(&reading);
        view.resize(640, 480);
        view.show();
        int firstSignal = -1;
        bool drawnAtFirstSignal = false;
        QObject::connect(&view, &PdfReaderView::pageRendered, [&](int page) {
            if (firstSignal < 0) {
                firstSignal = page;
                drawnAtFirstSignal = view.isPageRendered(page);
            }
        });
        view.openDocument(buffer, c.start, 0, c.zoom);
        ASSERT_TRUE(test::waitUntil([&] { return firstSignal >= 0; }));
        EXPECT_EQ(firstSignal, c.start);
        EXPECT_TRUE(drawnAtFirstSignal);
        EXPECT_EQ(view.currentPage(), c.start);
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom);
        view.setDocument(nullptr);
    }

    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(test::makeSamplePdf(3, 2));
    buffer->open(QIODevice::ReadOnly);
    OpenBook reading(test::readerEngine());
    PdfReaderView view(&reading);
    view.resize(640, 480);
    HeldRenderer renderer;
    renderer.open(Qt::green);
    view.setPageRenderer(renderer.function());
    view.show();
    view.openDocument(buffer, 1);
    ASSERT_TRUE(test::waitUntil([&] { return view.isPageRendered(1); }));
    QImage painted(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&painted);
    EXPECT_TRUE(shows(painted, Qt::green)) << "the start page came from the engine, not the view's renderer";
    view.setDocument(nullptr);
}

// Other engine work runs on the worker between the view's jobs, after the visible page, and hands its result
// back on the UI thread; a cancelled task's result, or one for a document no longer shown, never arrives.
TEST(PdfReaderView, EngineTasksRunOnTheWorkerAfterTheVisiblePageAndAreDroppedWhenCancelledOrStale)
{
    LoadedPdf book(test::makeSamplePdf(4, 2));
    OpenBook reading(test::readerEngine());
    PdfReaderView view(&reading);
    view.resize(640, 480);
    HeldRenderer renderer;
    view.setPageRenderer(renderer.function());
    view.show();
    view.setDocument(book.document.get());
    ASSERT_TRUE(test::waitUntil([&] { return renderer.calls().size() == 1; })) << "page 1 is being drawn";

    QObject owner;
    QObject other;
    QStringList seen;
    const auto task = [&](QString name) {
        return [&seen, name](ReaderDocument* document) -> std::function<void()> {
            const bool onWorker = QThread::currentThread() != qApp->thread();
            const int pages = document->pageCount();
            return [&seen, name, onWorker, pages] {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                seen << QStringLiteral("%1 %2 %3").arg(name).arg(onWorker).arg(pages);
            };
        };
    };
    reading.queueTask(&owner, task(QStringLiteral("a")));
    reading.queueTask(&other, task(QStringLiteral("dropped")));
    reading.queueTask(&owner, task(QStringLiteral("b")));
    reading.cancelTasks(&other);
    renderer.open(Qt::white);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a 1 4"), QStringLiteral("b 1 4")}));
    EXPECT_TRUE(view.isPageRendered(0)) << "the visible page went first";

    // Cancelled while under way: the work ends, its result is dropped; a later task of the same owner runs.
    QMutex gate;
    gate.lock();
    reading.queueTask(&owner, [&gate](ReaderDocument*) -> std::function<void()> {
        QMutexLocker wait(&gate);
        return [] { ADD_FAILURE() << "a cancelled task's result arrived"; };
    });
    QCoreApplication::processEvents();
    reading.cancelTasks(&owner);
    reading.queueTask(&owner, task(QStringLiteral("c")));
    gate.unlock();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.last(), QStringLiteral("c 1 4"));

    // A new document drops what was queued for the old one.
    LoadedPdf next(test::makeSamplePdf(2, 2));
    reading.queueTask(&owner, task(QStringLiteral("stale")));
    view.setDocument(next.document.get());
    reading.queueTask(&owner, task(QStringLiteral("d")));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.last(), QStringLiteral("d 1 2"));
}

// What the engine reads of a book's outline and links, from a real file with both: nested entries with their
// pages and places, a link inside the book and one to the outside, each with its area.
TEST(PdfReaderView, TheOutlineAndThePagesLinksAreReadFromTheBook)
{
    LoadedPdf book(test::makeNavigablePdf());
    ASSERT_TRUE(book.document);

    const PdfOutline outline = book.document->outline();
    EXPECT_EQ(test::outlineShape(outline, book.document->pageSize(0).height()), test::kNavigableOutline);
    EXPECT_EQ(outline.topLevel, (QList<int>{0, 3}));
    EXPECT_EQ(outline.entries[3].children, QList<int>{4});
    // The deepest, last entry not after the page; nothing before the first entry's page.
    EXPECT_EQ(outline.entryForPage(0), 1);
    EXPECT_EQ(outline.entryForPage(1), 2);
    EXPECT_EQ(outline.entryForPage(2), 4);
    LoadedPdf plain(test::makeSamplePdf(1, 1));
    EXPECT_TRUE(plain.document->outline().isEmpty());
    QBuffer damaged;
    damaged.setData(QByteArray("%PDF-1.4 not really"));
    damaged.open(QIODevice::ReadOnly);
    EXPECT_FALSE(PopplerEngine().open(&damaged)) << "a damaged book opens with no outline or anything else";

    EXPECT_TRUE(book.document->links(1).isEmpty());
    const QList<PdfLink> links = book.document->links(0);
    ASSERT_EQ(links.size(), 2);
    const auto near = [](QRectF a, QRectF b) {
        return std::abs(a.left() - b.left()) < 1 && std::abs(a.top() - b.top()) < 1 &&
               std::abs(a.right() - b.right()) < 1 && std::abs(a.bottom() - b.bottom()) < 1;
    };
    const auto text = [](QRectF r) { return QDebug::toString(r).toStdString(); };
    EXPECT_TRUE(links[0].isInternal());
    EXPECT_EQ(links[0].page, 2);
    EXPECT_NEAR(links[0].location.y(), 200, 1);
    EXPECT_TRUE(near(links[0].area, test::sampleLineArea(1))) << text(links[0].area);
    EXPECT_FALSE(links[1].isInternal());
    EXPECT_EQ(links[1].url, QString::fromLatin1(test::kSampleOutsideUrl));
    EXPECT_TRUE(near(links[1].area, test::sampleLineArea(3))) << text(links[1].area);
}
