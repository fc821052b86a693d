// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/reader/open_book.h"
#include "app/reader/pdf_page_layout.h"
#include "app/reader/pdf_text_selector.h"
#include "reader_engine/reader_engine.h"
#include "reader_engine/reader_jobs.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPainter;
class QTimer;
class QVariantAnimation;

namespace lorevane {

class PdfReaderPageText;

// An open book (OpenBook) as one continuous vertical strip of pages: zoom from 1 to 3 (Ctrl+wheel, Ctrl+plus/minus,
// a touchpad pinch), text selection by dragging with Ctrl+C to copy, page keys and smooth scrolling. Geometry
// and selection are computed by PdfPageLayout and PdfTextSelector, and what is drawn over the pages (find's
// matches, the sentence read aloud, the selection) is the book's state, painted as one list of page decorations;
// this class paints and turns input into requests.
//
// The document is shown as soon as it is loaded: every page is laid out at the first page's size, and the real
// sizes are read on a worker thread a slice at a time, the layout corrected around the page under the
// viewport's centre so that what the reader looks at does not move. The engine work runs in the book's ReaderJobs,
// one worker job at a time; the view picks each job when the previous one ends: the visible pages' sizes and
// images first, then their neighbours', then (after other queued tasks) the remaining sizes. A scroll through a
// long book therefore never queues renders for pages that went by, and a render that no longer fits its page when
// it ends is dropped.
class LOREVANE_APP_EXPORT PdfReaderView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kMinZoom = 1;
    static constexpr qreal kMaxZoom = 3;

    // book: what the view shows and changes; it outlives the view.
    explicit PdfReaderView(OpenBook* book, QWidget* parent = nullptr);
    ~PdfReaderView() override;

    OpenBook* book() const { return m_book; }

    // Draws one page at the given size in pixels; runs on a worker thread, never two at once for one book.
    using PageRenderer = ReaderJobs::PageRenderer;

    // The caller keeps the document alive while the view shows it (the book's queue waits for its worker before it
    // lets go of such a document). Opens at startPage's top (clamped to the
    // document), zoom 1. startOffset (0 to 1) places the view's top that far down the start page, and startZoom
    // (1 to 3) is the zoom it opens at: where the reader left the book.
    void setDocument(ReaderDocument* document, int startPage = 0, qreal startOffset = 0, qreal startZoom = 1);
    // Opens the book on device with the book's engine on a worker thread (a long book takes the engine a while
    // to read), then shows it as setDocument does; the book keeps that document until another replaces it. Until
    // then the view is empty; a device that holds no readable PDF (or a book without an engine) shows a short
    // message. The caller reads nothing from the device while the view may use it. The document and the device
    // are shared with the job on the worker: closing or replacing the book never waits for a job under way, whose
    // result is dropped, and whichever lets go last (the book's queue, or the job when it ends) frees the
    // document, then the device.
    void openDocument(std::shared_ptr<QIODevice> device, int startPage = 0, qreal startOffset = 0,
                      qreal startZoom = 1);
    ReaderDocument* document() const { return m_book->document(); }
    bool hasDocumentError() const { return m_book->hasDocumentError(); }

    qreal zoom() const { return m_zoom; }
    // Clamped to [kMinZoom, kMaxZoom]. The document point under anchor (viewport coordinates, default the
    // viewport's centre) stays where it is.
    void setZoom(qreal zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn();
    void zoomOut();

    const PdfPageLayout& pageLayout() const { return m_layout; }
    // Every page's real size is known and laid out.
    bool isLayoutExact() const { return m_layout.isExact(); }
    QPointF scrollOffset() const;
    PdfPagePoint pagePointAt(QPointF viewportPosition) const;
    QPointF viewportPointOf(PdfPagePoint point) const;
    // The page at the viewport's top edge.
    int currentPage() const;
    // How far down currentPage() the viewport's top edge is, from 0 (its top) to 1.
    qreal currentPageOffset() const;
    // The page under the viewport's centre (the one a reader is reading, which the view tells the book); -1
    // without pages.
    int centrePage() const;
    // Scrolls so that the page's top is at the viewport's top edge.
    void goToPage(int page);
    // Scrolls as little as it takes to show this rectangle (page points) of the page, with some room around it;
    // a place out of sight comes to the upper third of the view.
    void revealPageRect(int page, const QRectF& rect);
    // The sentence being read aloud (the book's), drawn over its page in a colour of its own; no boxes for none.
    // Cleared when the document changes.
    void setReadAloudHighlight(int page, const QList<QRectF>& boxes)
    {
        m_book->setSpokenSentence(page, boxes);
    }
    int readAloudPage() const { return m_book->spokenPage(); }
    // The text of the page under the centre, as screen readers are given it.
    PdfReaderPageText* accessiblePageText() const { return m_pageText; }
    // Scrolls so that the point's height on its page is at the viewport's top edge (an outline entry's or a
    // link's target).
    void goToPagePoint(PdfPagePoint point);
    // As goToPagePoint, `top` (0 to 1) down the page.
    void goToPageTop(int page, qreal top);
    // The page's links once the book read them (they are read as the page becomes visible); nullopt before.
    std::optional<QList<PdfLink>> pageLinks(int page) const { return m_book->pageLinks(page); }
    // The book's pages shown with inverted colours (images included), for reading in the dark.
    void setNightMode(bool on) { m_book->setNightMode(on); }
    bool isNightMode() const { return m_book->isNightMode(); }
    bool isPageRendered(int page) const;

    const PdfTextSelection& selection() const { return m_book->selection(); }
    QString selectedText() const { return selection().text(); }
    void clearSelection();
    void copySelection() const;

    // Page keys and wheel steps animate the scroll position unless this is off.
    void setSmoothScrolling(bool on) { m_smoothScrolling = on; }
    // Replaces the engine's page rendering (with annotations, stopped when it is no longer wanted); the next
    // render uses it.
    void setPageRenderer(PageRenderer renderer) { m_book->jobs()->setPageRenderer(std::move(renderer)); }

Q_SIGNALS:
    void zoomChanged(qreal zoom);
    void pageRendered(int page);
    // Real page sizes arrived that moved or resized pages in the strip (the view kept its centre in place).
    void layoutChanged();
    // The page under the viewport's centre changed (by scrolling, zooming, a new layout or document).
    void centrePageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // One thing drawn over a page: lines in page points, filled with a colour.
    struct PageDecoration {
        QList<QRectF> lines;
        QColor colour;
    };

    // Lays out and shows the book's document (or its absence), with what a load read of it.
    void documentStatusChanged(const ReaderJobs::Opened& loaded = {});
    void relayout(std::optional<PdfPagePoint> keepAtTop = std::nullopt);
    void updateScrollBars();
    QSize wantedImageSize(int page) const;
    QList<int> pagesWanted() const;
    void requestVisiblePages();
    // The engine job the queue runs next, when its worker is free.
    ReaderJobs::PageJob nextJob(ReaderJobs::Urgency urgency);
    void renderFinished(int page, QSize size, QImage image);
    void applyPageSizes(const QList<std::pair<int, QSizeF>>& sizes);
    void scrollBy(QPointF delta);
    void smoothScrollTo(int value);
    void smoothScrollBy(int delta);
    void extendSelection(QPointF viewportPosition);
    void autoScrollTick();

    void updateCentrePage();
    // Tells the book where the reader is (page at the top, offset, zoom).
    void updatePosition();
    // What the book has drawn over this page, in painting order: find's matches, the sentence read aloud, the
    // selection.
    QList<PageDecoration> decorationsOf(int page) const;
    void showCurrentMatch(int index);
    void readVisibleLinks();
    std::optional<PdfLink> linkAt(QPointF viewportPosition) const;
    void updateLinkCursor(QPointF viewportPosition);

    OpenBook* m_book;
    int m_startPage = 0;
    qreal m_startOffset = 0;
    qreal m_startZoom = 1;
    int m_measureFrom = 0; // where the background reading of sizes goes on
    // The page point kept under the viewport's centre while sizes arrive, and the scroll position that showed it
    // there: reused while the reader has not scrolled, so rounding to whole pixels never adds up.
    std::optional<std::pair<PdfPagePoint, QPoint>> m_sizeAnchor;
    QLabel* m_errorLabel;
    PdfPageLayout m_layout;
    PdfTextSelector m_selector;
    QHash<int, QImage> m_pages;
    QSet<int> m_unrenderable; // pages the engine gave no image for: not asked again
    qreal m_zoom = 1;
    qreal m_pixelsPerPoint = 1;

    std::optional<PdfPagePoint> m_anchor;
    QPointF m_lastDragPosition;
    QTimer* m_autoScroll;

    PdfReaderPageText* m_pageText;
    // An internal link under the press: followed on release unless the press became a drag.
    std::optional<PdfLink> m_pressedLink;
    QPointF m_pressPosition;
    bool m_cursorOnLink = false;

    QVariantAnimation* m_scrollAnimation;
    bool m_smoothScrolling = true;
};

} // namespace lorevane
