// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_reader_view.h"

#include "app/pinned_strings.h"
#include "app/reader/pdf_reader_page_text.h"
#include "app/reader/pdf_search.h"
#include "app/ui/plain_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

namespace {

constexpr qreal kZoomStep = 1.25;
constexpr int kLineStep = 20; // view pixels per arrow key press or wheel line
constexpr int kScrollAnimationMs = 160;
constexpr int kPrefetchPages = 1;  // rendered beyond each end of the viewport
constexpr int kKeptPages = 3;      // images kept beyond each end before they are dropped
constexpr int kMeasureBatch = 256; // pages offered to one background job
// The first page's size is every page's estimate; a page the engine cannot size takes A4 in its place.
constexpr QSizeF kFallbackPageSize(595, 842);

// A strip position as a scroll bar's value: a long book of huge pages may lie beyond what an int holds, and the
// part beyond stays out of reach rather than overflowing.
int scrollValue(qreal strip)
{
    if (!(strip > 0))
        return 0;
    return strip >= qreal(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                           : int(std::ceil(strip));
}

int roundedScrollValue(qreal strip) { return scrollValue(std::floor(strip + 0.5)); }

} // namespace

PdfReaderView::PdfReaderView(OpenBook* book, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_book(book)
    , m_errorLabel(new QLabel(tr(texts::kDamagedPdf), viewport()))
    , m_autoScroll(new QTimer(this))
    , m_pageText(new PdfReaderPageText(book, this))
    , m_scrollAnimation(new QVariantAnimation(this))
{
    setObjectName(objects::kReaderView);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    // The pointer over a link inside the book shows that a click goes there.
    viewport()->setMouseTracking(true);
    // paintEvent covers every pixel, so scrolling can move what is drawn and paint only the new strip.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    m_errorLabel->setObjectName(objects::kReaderErrorText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    auto* layout = new QVBoxLayout(viewport());
    layout->addWidget(m_errorLabel);

    // The view alone knows what is visible: it picks the pages the book's queue measures and draws.
    ReaderJobs* jobs = m_book->jobs();
    jobs->setJobPicker([this](ReaderJobs::Urgency urgency) { return nextJob(urgency); });
    connect(jobs, &ReaderJobs::pageRendered, this, &PdfReaderView::renderFinished);
    connect(jobs, &ReaderJobs::sizesRead, this, &PdfReaderView::applyPageSizes);
    connect(m_book, &OpenBook::documentLoaded, this, &PdfReaderView::documentStatusChanged);
    connect(m_book, &OpenBook::centrePageChanged, this, &PdfReaderView::centrePageChanged);
    connect(m_book, &OpenBook::linksRead, this, [this] {
        updateLinkCursor(viewport()->mapFromGlobal(QCursor::pos()));
        readVisibleLinks();
    });
    // What the book has drawn over its pages changed.
    auto repaint = [this] { viewport()->update(); };
    connect(m_book, &OpenBook::selectionChanged, this, repaint);
    connect(m_book, &OpenBook::spokenSentenceChanged, this, repaint);
    connect(m_book, &OpenBook::nightModeChanged, this, repaint);
    connect(m_book->search(), &PdfSearch::matchesChanged, this, repaint);
    connect(m_book->search(), &PdfSearch::currentChanged, this, &PdfReaderView::showCurrentMatch);

    m_autoScroll->setInterval(16);
    connect(m_autoScroll, &QTimer::timeout, this, &PdfReaderView::autoScrollTick);

    m_scrollAnimation->setDuration(kScrollAnimationMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Dragging the scroll bar takes over from an animation in progress.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, m_scrollAnimation, &QVariantAnimation::stop);
}

PdfReaderView::~PdfReaderView()
{
    // The book's queue asks no view that is gone for its next job.
    m_book->jobs()->setJobPicker({});
}

void PdfReaderView::openDocument(std::shared_ptr<QIODevice> device, int startPage, qreal startOffset,
                                 qreal startZoom)
{
    setDocument(nullptr);
    if (!device)
        return;
    m_startPage = startPage;
    m_startOffset = startOffset;
    m_startZoom = startZoom;
    // The scale the first layout will have, so that the load can draw the start page at its size.
    const qreal scale = std::clamp(startZoom, kMinZoom, kMaxZoom) * (logicalDpiX() / 72.0);
    m_book->open(std::move(device), {startPage, scale, viewport()->devicePixelRatioF()});
}

void PdfReaderView::setDocument(ReaderDocument* document, int startPage, qreal startOffset, qreal startZoom)
{
    m_startPage = startPage;
    if (document) {
        m_startOffset = startOffset;
        m_startZoom = startZoom;
    }
    m_book->setDocument(document);
}

void PdfReaderView::documentStatusChanged(const ReaderJobs::Opened& loaded)
{
    ReaderDocument* document = m_book->document();
    m_selector.setDocument(document);
    m_pages.clear();
    m_unrenderable.clear();
    m_pressedLink.reset();
    m_cursorOnLink = false;
    viewport()->setCursor(Qt::IBeamCursor);
    m_anchor.reset();
    m_sizeAnchor.reset();
    m_measureFrom = 0;
    m_errorLabel->setVisible(hasDocumentError());

    const int pageCount = document ? document->pageCount() : 0;
    // At most the first page is asked for here (none after a load on the worker, which read it and the start
    // page's); the others follow on the worker (nextJob).
    QList<std::pair<int, QSizeF>> known = loaded.sizes;
    if (pageCount > 0 && (known.isEmpty() || known.first().first != 0))
        known = {{0, document->pageSize(0)}};
    const QSizeF first = pageCount > 0 ? known.first().second : QSizeF();
    const bool firstKnown = first.isValid() && !first.isEmpty();
    m_layout.setEstimatedPages(pageCount, firstKnown ? first : kFallbackPageSize);
    if (pageCount > 0)
        m_layout.setRealPageSizes(known);
    m_pixelsPerPoint = logicalDpiX() / 72.0;
    m_zoom = std::clamp(m_startZoom, kMinZoom, kMaxZoom);
    relayout();
    horizontalScrollBar()->setValue(0);
    // Page 1 opens with the strip's top gap above it; a later page (or a place down a page) with that place at
    // the viewport's top edge, so that it is the current page.
    const int start = std::clamp(m_startPage, 0, std::max(0, pageCount - 1));
    const qreal offset = std::clamp(m_startOffset, qreal(0), qreal(1));
    const QRectF startRect = m_layout.pageRect(start);
    verticalScrollBar()->setValue(
        start > 0 || offset > 0 ? scrollValue(startRect.top() + offset * startRect.height()) : 0);
    m_startOffset = 0;
    m_startZoom = 1;
    updateCentrePage();
    updatePosition();
    // The start page the load drew, in place before the visible pages are asked for.
    const bool drawn =
        !loaded.image.isNull() && loaded.drawnPage == start && loaded.drawnSize == wantedImageSize(start);
    if (drawn) {
        QImage image = loaded.image;
        image.setDevicePixelRatio(viewport()->devicePixelRatioF());
        m_pages.insert(start, std::move(image));
    }
    requestVisiblePages();
    viewport()->update();
    Q_EMIT zoomChanged(m_zoom);
    if (drawn)
        Q_EMIT pageRendered(start);
}

void PdfReaderView::relayout(std::optional<PdfPagePoint> keepAtTop)
{
    m_sizeAnchor.reset();
    m_layout.setScale(m_zoom * m_pixelsPerPoint);
    m_layout.setViewportWidth(viewport()->width());
    updateScrollBars();
    if (keepAtTop && keepAtTop->page >= 0) {
        const QPointF strip = m_layout.toStripPoint(keepAtTop->page, keepAtTop->point);
        horizontalScrollBar()->setValue(roundedScrollValue(strip.x()));
        verticalScrollBar()->setValue(roundedScrollValue(strip.y()));
    }
}

void PdfReaderView::updateScrollBars()
{
    const QSizeF content = m_layout.contentSize();
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, scrollValue(content.height()) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setRange(0, std::max(0, scrollValue(content.width()) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(kLineStep);
}

QPointF PdfReaderView::scrollOffset() const
{
    return {qreal(horizontalScrollBar()->value()), qreal(verticalScrollBar()->value())};
}

PdfPagePoint PdfReaderView::pagePointAt(QPointF viewportPosition) const
{
    const QPointF strip = viewportPosition + scrollOffset();
    const int page = m_layout.pageAt(strip.y());
    if (page < 0)
        return {};
    return {page, m_layout.toPagePoint(page, strip)};
}

QPointF PdfReaderView::viewportPointOf(PdfPagePoint point) const
{
    return m_layout.toStripPoint(point.page, point.point) - scrollOffset();
}

int PdfReaderView::currentPage() const { return m_layout.pageAt(scrollOffset().y()); }

qreal PdfReaderView::currentPageOffset() const
{
    const int page = currentPage();
    if (page < 0)
        return 0;
    const QRectF rect = m_layout.pageRect(page);
    return rect.height() > 0 ? std::clamp((scrollOffset().y() - rect.top()) / rect.height(), 0.0, 1.0) : 0;
}

int PdfReaderView::centrePage() const
{
    if (m_layout.pageCount() == 0)
        return -1;
    return m_layout.pageAt(scrollOffset().y() + viewport()->height() / 2.0);
}

void PdfReaderView::goToPage(int page)
{
    if (m_layout.pageCount() == 0)
        return;
    page = std::clamp(page, 0, m_layout.pageCount() - 1);
    m_scrollAnimation->stop();
    verticalScrollBar()->setValue(scrollValue(m_layout.pageRect(page).top()));
    requestVisiblePages();
}

void PdfReaderView::revealPageRect(int page, const QRectF& rect)
{
    if (page < 0 || page >= m_layout.pageCount())
        return;
    constexpr qreal kRoom = 24; // view pixels kept around the place
    const QRectF strip(m_layout.toStripPoint(page, rect.topLeft()),
                       m_layout.toStripPoint(page, rect.bottomRight()));
    const QRectF seen(scrollOffset(), viewport()->size());
    m_scrollAnimation->stop();
    if (strip.top() < seen.top() + kRoom || strip.bottom() > seen.bottom() - kRoom)
        verticalScrollBar()->setValue(roundedScrollValue(strip.top() - viewport()->height() / 3.0));
    if (strip.left() < seen.left() + kRoom || strip.right() > seen.right() - kRoom)
        horizontalScrollBar()->setValue(roundedScrollValue(strip.center().x() - viewport()->width() / 2.0));
    requestVisiblePages();
}

void PdfReaderView::showCurrentMatch(int index)
{
    viewport()->update();
    const QList<PdfSearchMatch>& matches = m_book->search()->matches();
    if (index < 0 || index >= matches.size())
        return;
    QRectF area;
    for (const QRectF& line : matches[index].lines)
        area = area.united(line);
    revealPageRect(matches[index].page, area);
}

void PdfReaderView::goToPageTop(int page, qreal top)
{
    if (page >= 0 && page < m_layout.pageCount())
        goToPagePoint({page, QPointF(0, top * m_layout.pagePointSize(page).height())});
}

void PdfReaderView::goToPagePoint(PdfPagePoint point)
{
    if (point.page < 0 || point.page >= m_layout.pageCount())
        return;
    const QSizeF size = m_layout.pagePointSize(point.page);
    const qreal y = std::clamp(point.point.y(), qreal(0), size.height());
    m_scrollAnimation->stop();
    verticalScrollBar()->setValue(scrollValue(m_layout.toStripPoint(point.page, QPointF(0, y)).y()));
    requestVisiblePages();
}

void PdfReaderView::readVisibleLinks()
{
    if (!document() || m_layout.pageCount() == 0)
        return;
    // Only the pages visible now, one batch at a time: a fast scroll through a long book reads none of the
    // pages it went by.
    const qreal top = scrollOffset().y();
    const auto [first, last] = m_layout.pagesBetween(top, top + viewport()->height());
    QList<int> pages;
    for (int page = first; page <= last; ++page)
        pages << page;
    m_book->readLinks(pages);
}

std::optional<PdfLink> PdfReaderView::linkAt(QPointF viewportPosition) const
{
    const PdfPagePoint at = pagePointAt(viewportPosition);
    const std::optional<QList<PdfLink>> links = m_book->pageLinks(at.page);
    if (!links || !m_layout.pageRect(at.page).contains(viewportPosition + scrollOffset()))
        return std::nullopt;
    for (const PdfLink& link : *links)
        if (link.area.contains(at.point))
            return link;
    return std::nullopt;
}

void PdfReaderView::updateLinkCursor(QPointF viewportPosition)
{
    const std::optional<PdfLink> link =
        viewport()->rect().contains(viewportPosition.toPoint()) ? linkAt(viewportPosition) : std::nullopt;
    const bool onLink = link && link->isInternal();
    if (onLink == m_cursorOnLink)
        return;
    m_cursorOnLink = onLink;
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void PdfReaderView::updateCentrePage() { m_book->setCentrePage(centrePage()); }

void PdfReaderView::updatePosition()
{
    if (m_layout.pageCount() > 0)
        m_book->setPosition({currentPage(), currentPageOffset(), m_zoom});
}

bool PdfReaderView::isPageRendered(int page) const
{
    const auto it = m_pages.constFind(page);
    return it != m_pages.cend() && !it->isNull() && it->size() == wantedImageSize(page);
}

void PdfReaderView::setZoom(qreal zoom, std::optional<QPointF> anchor)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (qFuzzyCompare(zoom, m_zoom) || m_layout.pageCount() == 0)
        return;
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    const PdfPagePoint fixed = pagePointAt(at);
    m_scrollAnimation->stop();
    m_zoom = zoom;
    // A page being drawn at the old zoom would be dropped when it arrives.
    m_book->jobs()->stopRender();
    relayout();
    const QPointF strip = m_layout.toStripPoint(fixed.page, fixed.point);
    horizontalScrollBar()->setValue(roundedScrollValue(strip.x() - at.x()));
    verticalScrollBar()->setValue(roundedScrollValue(strip.y() - at.y()));
    requestVisiblePages();
    viewport()->update();
    Q_EMIT zoomChanged(m_zoom);
    updateCentrePage();
    updatePosition();
}

void PdfReaderView::zoomIn() { setZoom(m_zoom * kZoomStep); }
void PdfReaderView::zoomOut() { setZoom(m_zoom / kZoomStep); }

QSize PdfReaderView::wantedImageSize(int page) const
{
    QSizeF size = m_layout.pageRect(page).size() * viewport()->devicePixelRatioF();
    if (!(size.width() >= 1 && size.height() >= 1))
        return {1, 1};
    // A page larger than an image may be is drawn smaller, and scaled up when painted.
    qreal shrink = std::min(
        {qreal(1), ReaderLimits::kMaxImageSide / size.width(), ReaderLimits::kMaxImageSide / size.height()});
    const qreal pixels = size.width() * size.height() * shrink * shrink;
    if (pixels > qreal(ReaderLimits::kMaxImagePixels))
        shrink *= std::sqrt(qreal(ReaderLimits::kMaxImagePixels) / pixels);
    size *= shrink;
    if (shrink < 1)
        return {std::max(1, int(size.width())), std::max(1, int(size.height()))};
    return {std::max(1, qRound(size.width())), std::max(1, qRound(size.height()))};
}

QList<int> PdfReaderView::pagesWanted() const
{
    const qreal top = scrollOffset().y();
    const auto [first, last] = m_layout.pagesBetween(top, top + viewport()->height());
    QList<int> order;
    if (first > last)
        return order;
    // The visible pages first, then one beyond each end so that scrolling finds them ready.
    for (int page = first; page <= last; ++page)
        order << page;
    for (int step = 1; step <= kPrefetchPages; ++step) {
        if (last + step < m_layout.pageCount())
            order << last + step;
        if (first - step >= 0)
            order << first - step;
    }
    return order;
}

void PdfReaderView::requestVisiblePages()
{
    if (!document() || m_layout.pageCount() == 0)
        return;
    const qreal top = scrollOffset().y();
    const auto [first, last] = m_layout.pagesBetween(top, top + viewport()->height());
    // Far pages give their memory back; a large book would otherwise keep every page it ever showed.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() < first - kKeptPages || it.key() > last + kKeptPages)
            it = m_pages.erase(it);
        else
            ++it;
    }
    // A page scrolled away while it is drawn is stopped, so the pages now in view come next.
    if (const int drawing = m_book->jobs()->pageBeingDrawn();
        drawing >= 0 && !pagesWanted().contains(drawing))
        m_book->jobs()->stopRender();
    readVisibleLinks();
    m_book->jobs()->startNext();
}

ReaderJobs::PageJob PdfReaderView::nextJob(ReaderJobs::Urgency urgency)
{
    if (m_layout.pageCount() == 0)
        return {};
    if (urgency == ReaderJobs::Urgency::InView) {
        // Picked now from what the reader sees, never queued: pages scrolled past are not worked on.
        const QList<int> wanted = pagesWanted();
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const int page = wanted[i];
            if (!m_layout.isPageSizeKnown(page)) {
                // A page is drawn only once its real size is laid out, so no image is ever stretched.
                QList<int> unknown;
                for (qsizetype j = i; j < wanted.size(); ++j)
                    if (!m_layout.isPageSizeKnown(wanted[j]))
                        unknown << wanted[j];
                return ReaderJobs::PageJob::measure(std::move(unknown), false);
            }
            if (m_unrenderable.contains(page) || m_pages.value(page).size() == wantedImageSize(page))
                continue;
            return ReaderJobs::PageJob::render(page, wantedImageSize(page));
        }
        return {};
    }
    const int next = m_layout.nextUnknownPage(m_measureFrom);
    if (next < 0)
        return {};
    QList<int> batch;
    for (int page = next; page < m_layout.pageCount() && batch.size() < kMeasureBatch; ++page)
        if (!m_layout.isPageSizeKnown(page))
            batch << page;
    m_measureFrom = next;
    return ReaderJobs::PageJob::measure(std::move(batch), true);
}

void PdfReaderView::renderFinished(int page, QSize size, QImage image)
{
    if (image.isNull()) {
        m_unrenderable.insert(page);
        return;
    }
    // Rendered for a zoom or a page size that no longer holds: never shown, the right one follows.
    if (size != wantedImageSize(page))
        return;
    image.setDevicePixelRatio(viewport()->devicePixelRatioF());
    m_pages.insert(page, image);
    viewport()->update();
    Q_EMIT pageRendered(page);
}

void PdfReaderView::applyPageSizes(const QList<std::pair<int, QSizeF>>& sizes)
{
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    if (!m_sizeAnchor || m_sizeAnchor->second != scroll)
        m_sizeAnchor = {pagePointAt(centre), scroll};
    const QList<QRectF> before = [&] {
        QList<QRectF> rects;
        for (const auto& entry : sizes)
            rects << m_layout.pageRect(entry.first);
        return rects;
    }();
    if (!m_layout.setRealPageSizes(sizes))
        return;
    // An image drawn at a page's estimated size would be stretched now.
    for (qsizetype i = 0; i < sizes.size(); ++i)
        if (m_layout.pageRect(sizes[i].first).size() != before[i].size())
            m_pages.remove(sizes[i].first);
    updateScrollBars();
    const PdfPagePoint kept = m_sizeAnchor->first;
    const QPointF strip = m_layout.toStripPoint(kept.page, kept.point) - centre;
    const QPoint target(roundedScrollValue(strip.x()), roundedScrollValue(strip.y()));
    const int shift = target.y() - verticalScrollBar()->value();
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
    m_sizeAnchor->second = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // A page key's animation heads for the same content it was heading for.
    if (m_scrollAnimation->state() == QAbstractAnimation::Running && shift != 0) {
        m_scrollAnimation->setStartValue(m_scrollAnimation->startValue().toInt() + shift);
        m_scrollAnimation->setEndValue(m_scrollAnimation->endValue().toInt() + shift);
    }
    viewport()->update();
    Q_EMIT layoutChanged();
    updateCentrePage();
    updatePosition();
}

void PdfReaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Mid));
    if (m_layout.pageCount() == 0)
        return;
    const QPointF offset = scrollOffset();
    const auto [first, last] = m_layout.pagesBetween(offset.y(), offset.y() + viewport()->height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int page = first; page <= last; ++page) {
        const QRectF rect = m_layout.pageRect(page).translated(-offset);
        painter.fillRect(rect, Qt::white);
        if (const auto it = m_pages.constFind(page); it != m_pages.cend() && !it->isNull())
            painter.drawImage(rect, *it);
        if (m_book->isNightMode()) {
            // White minus each colour: the page and its images inverted at paint time, no render needed.
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(rect, Qt::white);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setPen(QColor(0, 0, 0, 40));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setPen(Qt::NoPen);
        for (const PageDecoration& decoration : decorationsOf(page)) {
            painter.setBrush(decoration.colour);
            for (const QRectF& line : decoration.lines)
                painter.drawRect(QRectF(m_layout.toStripPoint(page, line.topLeft()) - offset,
                                        m_layout.toStripPoint(page, line.bottomRight()) - offset));
        }
    }
}

QList<PdfReaderView::PageDecoration> PdfReaderView::decorationsOf(int page) const
{
    QList<PageDecoration> decorations;
    // Matches are in page order: only this page's are looked at. Amber for every match, orange for the current
    // one: both stay readable, and distinct at night.
    const PdfSearch* search = m_book->search();
    const QList<PdfSearchMatch>& found = search->matches();
    const auto first = std::lower_bound(found.cbegin(), found.cend(), page,
                                        [](const PdfSearchMatch& match, int p) { return match.page < p; });
    for (auto it = first; it != found.cend() && it->page == page; ++it) {
        const bool current = it - found.cbegin() == search->currentIndex();
        decorations.append({it->lines, current ? QColor(255, 120, 0, 150) : QColor(255, 200, 0, 110)});
    }
    // Green, apart from find's amber and the selection's blue, and still distinct at night.
    if (page == m_book->spokenPage())
        decorations.append({m_book->spokenLines(), QColor(40, 180, 90, 100)});
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlpha(90);
    for (const PdfPageSelection& selected : m_book->selection().pages)
        if (selected.page == page)
            decorations.append({selected.lines, highlight});
    return decorations;
}

void PdfReaderView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const std::optional<PdfPagePoint> top =
        m_layout.pageCount() ? std::optional(pagePointAt(QPointF(0, 0))) : std::nullopt;
    relayout(top);
    requestVisiblePages();
    updatePosition();
}

void PdfReaderView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
    requestVisiblePages();
    updateCentrePage();
    updatePosition();
}

void PdfReaderView::scrollBy(QPointF delta)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(delta.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(delta.y()));
}

void PdfReaderView::smoothScrollTo(int value)
{
    QScrollBar* bar = verticalScrollBar();
    value = std::clamp(value, bar->minimum(), bar->maximum());
    m_scrollAnimation->stop();
    if (!m_smoothScrolling || !isVisible() || value == bar->value()) {
        bar->setValue(value);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

void PdfReaderView::smoothScrollBy(int delta)
{
    // Steps that arrive while an animation runs add up from where it is heading, not from where it is now.
    const int from = m_scrollAnimation->state() == QAbstractAnimation::Running
                         ? m_scrollAnimation->endValue().toInt()
                         : verticalScrollBar()->value();
    smoothScrollTo(from + delta);
}

void PdfReaderView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::ZoomIn) ||
               (ctrl && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal))) {
        zoomIn();
    } else if (event->matches(QKeySequence::ZoomOut) || (ctrl && event->key() == Qt::Key_Minus)) {
        zoomOut();
    } else if (ctrl && event->key() == Qt::Key_0) {
        setZoom(kMinZoom);
    } else {
        const int page = std::max(kLineStep, viewport()->height() - 2 * kLineStep);
        switch (event->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            smoothScrollBy(event->modifiers() & Qt::ShiftModifier ? -page : page);
            break;
        case Qt::Key_PageUp:
            smoothScrollBy(-page);
            break;
        case Qt::Key_Home:
            smoothScrollTo(verticalScrollBar()->minimum());
            break;
        case Qt::Key_End:
            smoothScrollTo(verticalScrollBar()->maximum());
            break;
        case Qt::Key_Down:
            smoothScrollBy(2 * kLineStep);
            break;
        case Qt::Key_Up:
            smoothScrollBy(-2 * kLineStep);
            break;
        case Qt::Key_Escape:
            if (!selection().isEmpty()) {
                clearSelection();
                break;
            }
            event->ignore();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

void PdfReaderView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y();
        if (steps != 0)
            setZoom(m_zoom * std::pow(kZoomStep, steps / 120.0), event->position());
        event->accept();
        return;
    }
    if (!event->pixelDelta().isNull()) {
        // Touchpads send many small exact steps: already smooth, follow them directly.
        m_scrollAnimation->stop();
        scrollBy(-QPointF(event->pixelDelta()));
    } else {
        const QPoint angle = event->angleDelta();
        const int lines = QApplication::wheelScrollLines();
        if (angle.y() != 0)
            smoothScrollBy(-angle.y() * lines * kLineStep / 120);
        if (angle.x() != 0)
            scrollBy(QPointF(-angle.x() * lines * kLineStep / 120.0, 0));
    }
    event->accept();
}

bool PdfReaderView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setZoom(m_zoom * (1 + gesture->value()), gesture->position());
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        // A link to the outside does nothing when clicked; its address is shown so that the reader knows why.
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<PdfLink> link = linkAt(help->pos());
        if (link && !link->isInternal())
            QToolTip::showText(help->globalPos(),
                               plainToolTip(tr(texts::kOutsideLinkNotOpened).arg(link->url)), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void PdfReaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_layout.pageCount() == 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_scrollAnimation->stop();
    m_anchor = pagePointAt(event->position());
    m_lastDragPosition = event->position();
    m_pressPosition = event->position();
    m_pressedLink = linkAt(event->position());
    if (m_pressedLink && !m_pressedLink->isInternal())
        m_pressedLink.reset();
    if (!selection().pages.isEmpty())
        m_book->setSelection({});
    event->accept();
}

void PdfReaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_anchor || !(event->buttons() & Qt::LeftButton)) {
        updateLinkCursor(event->position());
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_lastDragPosition = event->position();
    // A press on a link stays a click until the pointer has moved as far as a drag needs.
    if (m_pressedLink) {
        if ((event->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        m_pressedLink.reset();
    }
    extendSelection(event->position());
    const bool outside = event->position().y() < 0 || event->position().y() > viewport()->height();
    if (outside && !m_autoScroll->isActive())
        m_autoScroll->start();
    else if (!outside)
        m_autoScroll->stop();
    event->accept();
}

void PdfReaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_anchor) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (const std::optional<PdfLink> link = std::exchange(m_pressedLink, std::nullopt)) {
        m_anchor.reset();
        m_autoScroll->stop();
        goToPagePoint({link->page, link->location});
        event->accept();
        return;
    }
    extendSelection(event->position());
    m_anchor.reset();
    m_autoScroll->stop();
    if (QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->supportsSelection() && !selection().isEmpty())
        clipboard->setText(selection().text(), QClipboard::Selection);
    event->accept();
}

void PdfReaderView::extendSelection(QPointF viewportPosition)
{
    if (!m_anchor)
        return;
    const PdfPagePoint focus = pagePointAt(viewportPosition);
    m_book->setSelection(m_selector.select(*m_anchor, focus));
}

void PdfReaderView::autoScrollTick()
{
    const qreal y = m_lastDragPosition.y();
    const qreal beyond = y < 0 ? y : y - viewport()->height();
    if (!m_anchor || beyond == 0) {
        m_autoScroll->stop();
        return;
    }
    scrollBy(QPointF(0, std::clamp(beyond / 2, qreal(-40), qreal(40))));
    extendSelection(m_lastDragPosition);
}

void PdfReaderView::clearSelection()
{
    m_anchor.reset();
    m_book->setSelection({});
}

void PdfReaderView::copySelection() const
{
    if (!selection().isEmpty())
        QGuiApplication::clipboard()->setText(selection().text());
}

void PdfReaderView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr(texts::kCopy), this, &PdfReaderView::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selection().isEmpty());
    menu.addSeparator();
    menu.addAction(tr(texts::kZoomIn), this, &PdfReaderView::zoomIn)->setEnabled(m_zoom < kMaxZoom);
    menu.addAction(tr(texts::kZoomOut), this, &PdfReaderView::zoomOut)->setEnabled(m_zoom > kMinZoom);
    menu.exec(event->globalPos());
}

} // namespace lorevane
