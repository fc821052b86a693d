#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>

namespace lorevane {

// Where every page of a document sits in one continuous vertical strip at a given scale. Pure geometry: the
// reader view paints what this computes and maps pointer positions through it, so both can be tested apart.
// Strip coordinates are view pixels from the strip's top left; page points are PDF points (1/72 inch) from
// the page's top left.
class LOREVANE_APP_EXPORT PdfPageLayout {
public:
    // Between two pages, and around the strip.
    static constexpr qreal kPageGap = 4;

    void setPageSizes(QList<QSizeF> pointSizes);
    // View pixels per PDF point (zoom times the screen's pixels per point).
    void setScale(qreal pixelsPerPoint);
    // Pages narrower than the viewport are centred in it.
    void setViewportWidth(qreal width);

    int pageCount() const { return int(m_pointSizes.size()); }
    qreal scale() const { return m_scale; }
    QSizeF contentSize() const { return m_contentSize; }
    QSizeF pagePointSize(int page) const { return m_pointSizes.value(page); }

    QRectF pageRect(int page) const;
    // The page under strip height y, or the nearer one when y falls in a gap or beyond the ends; -1 without
    // pages.
    int pageAt(qreal y) const;
    // The first and last page that intersect the band [top, bottom]; first > last when none does.
    std::pair<int, int> pagesBetween(qreal top, qreal bottom) const;

    QPointF toPagePoint(int page, QPointF stripPoint) const;
    QPointF toStripPoint(int page, QPointF pagePoint) const;

private:
    void relayout();

    QList<QSizeF> m_pointSizes;
    QList<qreal> m_tops;
    qreal m_scale = 1;
    qreal m_viewportWidth = 0;
    qreal m_widestPage = 0;
    QSizeF m_contentSize;
};

} // namespace lorevane
