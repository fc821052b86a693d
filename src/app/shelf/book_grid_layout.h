// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QRectF>
#include <QSizeF>

#include <utility>

namespace lorevane {

// The bookshelf grid's geometry: an inset of 8 around, gaps of 8 between cells, as many columns as the body's
// width allows, and cells 0.65 times as wide as they are high whose bottom 60 pixels are the caption.
// Pure arithmetic, so the view only paints what this places and every bound can be checked in a table.
class LOREVANE_APP_EXPORT BookGridLayout {
public:
    static constexpr qreal kInset = 8;
    static constexpr qreal kGap = 8;
    static constexpr qreal kWidthToHeight = 0.65;
    static constexpr qreal kCaptionHeight = 60;
    // Each line of a loan's due date under the author adds this much to the caption.
    static constexpr qreal kDueDateLineHeight = 14;

    // Columns for a body width in logical pixels; every bound is exclusive (400 gives 2, 401 gives 3).
    static int columnsForWidth(qreal width);

    BookGridLayout() = default;
    // Cells share the viewport's width between `columns` columns.
    BookGridLayout(int itemCount, int columns, qreal viewportWidth);

    int itemCount() const { return m_itemCount; }
    int columns() const { return m_columns; }
    QSizeF cellSize() const { return m_cellSize; }
    qreal contentHeight() const;

    QRectF cellRect(int index) const;
    // The cell under a content position; -1 in the inset, a gap, or past the last cell.
    int indexAt(QPointF position) const;
    // The first and last cell that intersect the band [top, bottom]; first > last when none does.
    std::pair<int, int> cellsBetween(qreal top, qreal bottom) const;

    static QRectF coverRect(const QRectF& cell, qreal captionHeight = kCaptionHeight);
    static QRectF captionRect(const QRectF& cell, qreal captionHeight = kCaptionHeight);

private:
    int rows() const;

    int m_itemCount = 0;
    int m_columns = 1;
    QSizeF m_cellSize;
};

} // namespace lorevane
