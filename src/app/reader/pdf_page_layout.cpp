// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_page_layout.h"

#include <algorithm>

namespace lorevane {

void PdfPageLayout::setPageSizes(QList<QSizeF> pointSizes)
{
    m_pointSizes = std::move(pointSizes);
    m_known.assign(m_pointSizes.size(), true);
    m_knownCount = int(m_pointSizes.size());
    relayout();
}

void PdfPageLayout::setEstimatedPages(int pageCount, QSizeF estimate)
{
    // A negative count is treated as an empty document.
    pageCount = std::max(0, pageCount);
    m_pointSizes = QList<QSizeF>(pageCount, estimate);
    m_known.assign(pageCount, false);
    m_knownCount = 0;
    relayout();
}

bool PdfPageLayout::setRealPageSizes(const QList<std::pair<int, QSizeF>>& sizes)
{
    bool changed = false;
    for (const auto& [page, size] : sizes) {
        if (page < 0 || page >= pageCount())
            continue;
        // The page is counted only the first time, so repeated reports cannot push the count past
        // the number of pages and isExact() stays right. Marking it even when its size is unusable
        // keeps nextUnknownPage() from returning it forever.
        if (!m_known[page]) {
            m_known[page] = true;
            ++m_knownCount;
        }
        if (size.isValid() && !size.isEmpty() && size != m_pointSizes[page]) {
            m_pointSizes[page] = size;
            changed = true;
        }
    }
    // One layout pass serves the whole batch, and none is made when the estimates proved right.
    if (changed)
        relayout();
    return changed;
}

int PdfPageLayout::nextUnknownPage(int from) const
{
    if (isExact())
        return -1;
    for (int page = std::clamp(from, 0, pageCount()); page < pageCount(); ++page)
        if (!m_known[page])
            return page;
    // Wraps to the start once; the second call begins at 0 and so cannot recurse again. With only
    // page 1 of 5 unknown and a start at 3, pages 3 and 4 are tried, then 0 and 1.
    return from > 0 ? nextUnknownPage(0) : -1;
}

void PdfPageLayout::setScale(qreal pixelsPerPoint)
{
    m_scale = pixelsPerPoint;
    relayout();
}

void PdfPageLayout::setViewportWidth(qreal width)
{
    m_viewportWidth = width;
    relayout();
}

void PdfPageLayout::relayout()
{
    m_tops.resize(m_pointSizes.size());
    m_widestPage = 0;
    // Pages of 100 and 200 points at scale 2 get tops 4 and 208 and a strip height of 612, with a
    // gap of 4 before, between and after them. Tops therefore ascend, which the binary searches
    // below need.
    qreal y = kPageGap;
    for (qsizetype i = 0; i < m_pointSizes.size(); ++i) {
        m_tops[i] = y;
        y += m_pointSizes[i].height() * m_scale + kPageGap;
        m_widestPage = std::max(m_widestPage, m_pointSizes[i].width() * m_scale);
    }
    const qreal width = std::max(m_viewportWidth, m_widestPage + 2 * kPageGap);
    m_contentSize = m_pointSizes.isEmpty() ? QSizeF(0, 0) : QSizeF(width, y);
}

QRectF PdfPageLayout::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const QSizeF size = m_pointSizes[page] * m_scale;
    return {(m_contentSize.width() - size.width()) / 2, m_tops[page], size.width(), size.height()};
}

int PdfPageLayout::pageAt(qreal y) const
{
    if (m_tops.isEmpty())
        return -1;
    // The last page whose top is above y; y in the gap above it belongs to whichever neighbour is nearer.
    auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    if (it == m_tops.cbegin())
        return 0;
    const int page = int(std::distance(m_tops.cbegin(), it)) - 1;
    const QRectF rect = pageRect(page);
    if (y <= rect.bottom() || page + 1 >= pageCount())
        return page;
    const qreal nextTop = m_tops[page + 1];
    // On a tie the upper page wins: with page 0 ending at 204 and page 1 starting at 208, a y of
    // 206 gives page 0 and 207 gives page 1.
    return (y - rect.bottom() <= nextTop - y) ? page : page + 1;
}

std::pair<int, int> PdfPageLayout::pagesBetween(qreal top, qreal bottom) const
{
    if (m_tops.isEmpty() || bottom < top)
        return {0, -1};
    int first =
        int(std::distance(m_tops.cbegin(), std::upper_bound(m_tops.cbegin(), m_tops.cend(), top))) - 1;
    // The search finds the last page starting at or above the band's top; if that page ends before
    // the band, the next one is first. A band from 205 to 207 between those two pages gives {1,
    // 0}, which is empty.
    if (first < 0 || pageRect(first).bottom() < top)
        ++first;
    const int last =
        int(std::distance(m_tops.cbegin(), std::upper_bound(m_tops.cbegin(), m_tops.cend(), bottom))) - 1;
    return {first, std::min(last, pageCount() - 1)};
}

QPointF PdfPageLayout::toPagePoint(int page, QPointF stripPoint) const
{
    const QRectF rect = pageRect(page);
    // The scale must not be zero. Points outside the page are not clamped, so they come back
    // negative or beyond its size.
    return (stripPoint - rect.topLeft()) / m_scale;
}

QPointF PdfPageLayout::toStripPoint(int page, QPointF pagePoint) const
{
    return pageRect(page).topLeft() + pagePoint * m_scale;
}

} // namespace lorevane
