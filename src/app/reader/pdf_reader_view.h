#pragma once

#include "app/app_export.h"
#include "app/reader/pdf_page_layout.h"
#include "app/reader/pdf_text_selector.h"

#include <QAbstractScrollArea>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QPdfDocument>
#include <QPointer>
#include <QSet>

#include <optional>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace lorevane {

// A PDF document as one continuous vertical strip of pages: zoom from 1 to 3 (Ctrl+wheel, Ctrl+plus/minus,
// a touchpad pinch), text selection by dragging with Ctrl+C to copy, page keys and smooth scrolling. Pages
// are rendered on a worker thread, only those in or next to the viewport. Geometry and selection are computed
// by PdfPageLayout and PdfTextSelector; this class paints their results and turns input into requests to
// them.
class LOREVANE_APP_EXPORT PdfReaderView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kMinZoom = 1;
    static constexpr qreal kMaxZoom = 3;

    explicit PdfReaderView(QWidget* parent = nullptr);
    ~PdfReaderView() override;

    // The caller keeps the document (and the device it was loaded from) alive while the view shows it.
    // Opens at page 1, zoom 1, scrolled to the top. A document that failed to load shows a short message.
    void setDocument(QPdfDocument* document);
    QPdfDocument* document() const { return m_document; }
    bool hasDocumentError() const;

    qreal zoom() const { return m_zoom; }
    // Clamped to [kMinZoom, kMaxZoom]. The document point under anchor (viewport coordinates, default the
    // viewport's centre) stays where it is.
    void setZoom(qreal zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn();
    void zoomOut();

    const PdfPageLayout& pageLayout() const { return m_layout; }
    QPointF scrollOffset() const;
    PdfPagePoint pagePointAt(QPointF viewportPosition) const;
    QPointF viewportPointOf(PdfPagePoint point) const;
    // The page at the viewport's top edge.
    int currentPage() const;
    bool isPageRendered(int page) const;

    const PdfTextSelection& selection() const { return m_selection; }
    QString selectedText() const { return m_selection.text(); }
    void clearSelection();
    void copySelection() const;

    // Page keys and wheel steps animate the scroll position unless this is off.
    void setSmoothScrolling(bool on) { m_smoothScrolling = on; }

Q_SIGNALS:
    void zoomChanged(qreal zoom);
    void selectionChanged();
    void pageRendered(int page);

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
    void documentStatusChanged();
    void relayout(std::optional<PdfPagePoint> keepAtTop = std::nullopt);
    void updateScrollBars();
    QSize wantedImageSize(int page) const;
    void requestVisiblePages();
    void renderNext();
    void renderFinished();
    void waitForRender();
    void scrollBy(QPointF delta);
    void smoothScrollTo(int value);
    void smoothScrollBy(int delta);
    void extendSelection(QPointF viewportPosition);
    void autoScrollTick();

    QPointer<QPdfDocument> m_document;
    // One page renders at a time on a worker thread; the next is picked from what is visible when it ends, so
    // sizes that a burst of zoom steps asked for never pile up.
    QFutureWatcher<QImage>* m_render;
    int m_renderingPage = -1;
    QSize m_renderingSize;
    QLabel* m_errorLabel;
    PdfPageLayout m_layout;
    PdfTextSelector m_selector;
    QHash<int, QImage> m_pages;
    QSet<int> m_unrenderable; // pages the engine gave no image for: not asked again
    qreal m_zoom = 1;
    qreal m_pixelsPerPoint = 1;

    PdfTextSelection m_selection;
    std::optional<PdfPagePoint> m_anchor;
    QPointF m_lastDragPosition;
    QTimer* m_autoScroll;

    QVariantAnimation* m_scrollAnimation;
    bool m_smoothScrolling = true;
};

} // namespace lorevane
