// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>
#include <vector>

namespace lorevane {

// Where every page of a document sits in one continuous vertical strip at a given scale. Pure geometry: the
// reader view paints what this computes and maps pointer positions through it, so both can be tested apart.
// Strip coordinates are view pixels from the strip's top left; page points are PDF points (1/72 inch) from
// the page's top left.
//
// A long book is laid out at once with an estimate for every page and corrected as the real sizes arrive:
// asking the engine for thousands of page sizes before showing anything takes most of a second.
class LOREVANE_APP_EXPORT PdfPageLayout {
public:
    // Between two pages, and around the strip.
    static constexpr qreal kPageGap = 4;

    // Every page with its real size.
    void setPageSizes(QList<QSizeF> pointSizes);
    // pageCount pages, each at `estimate` until setRealPageSizes gives its own size.
    void setEstimatedPages(int pageCount, QSizeF estimate);
    // The real sizes of some pages (page index, size in points). A size that is not valid keeps the estimate;
    // either way the page counts as known from now on. True when the strip changed.
    bool setRealPageSizes(const QList<std::pair<int, QSizeF>>& sizes);
    // View pixels per PDF point (zoom times the screen's pixels per point).
    void setScale(qreal pixelsPerPoint);
    // Pages narrower than the viewport are centred in it.
    void setViewportWidth(qreal width);

    int pageCount() const { return int(m_pointSizes.size()); }
    qreal scale() const { return m_scale; }
    QSizeF contentSize() const { return m_contentSize; }
    QSizeF pagePointSize(int page) const { return m_pointSizes.value(page); }
    bool isPageSizeKnown(int page) const { return page >= 0 && page < pageCount() && m_known[page]; }
    // Every page has its real size: the strip will not change again at this scale and width.
    bool isExact() const { return m_knownCount == pageCount(); }
    // The first page from `from` on (then from the start) whose size is still an estimate; -1 when none is.
    int nextUnknownPage(int from) const;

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
    std::vector<bool> m_known;
    int m_knownCount = 0;
    QList<qreal> m_tops;
    qreal m_scale = 1;
    qreal m_viewportWidth = 0;
    qreal m_widestPage = 0;
    QSizeF m_contentSize;
};

} // namespace lorevane
