// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shelf/book_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace lorevane {

// Works out where each book's cell lies from the item count, column count and viewport width, and
// maps points and vertical bands back to cells. The constructor fixes the cell size, and the other
// geometry follows from it and the constants. Positions are in content coordinates, so callers
// apply the scroll offset themselves.
int BookGridLayout::columnsForWidth(qreal width)
{
    if (width > 1200)
        return 6;
    if (width > 900)
        return 5;
    if (width > 600)
        return 4;
    if (width > 400)
        return 3;
    return 2;
}

BookGridLayout::BookGridLayout(int itemCount, int columns, qreal viewportWidth)
    : m_itemCount(std::max(0, itemCount))
    , m_columns(std::max(1, columns))
{
    // Two columns in 400 pixels: (400 - 16 - 8) / 2 gives cells 188 wide. The floor of 1 keeps the
    // size positive in a tiny viewport.
    const qreal width = std::max(qreal(1), (viewportWidth - 2 * kInset - (m_columns - 1) * kGap) / m_columns);
    m_cellSize = QSizeF(width, width / kWidthToHeight);
}

// Rounds up, so 7 items in 3 columns take 3 rows.
int BookGridLayout::rows() const { return (m_itemCount + m_columns - 1) / m_columns; }

qreal BookGridLayout::contentHeight() const
{
    const int n = rows();
    if (n == 0)
        return 0;
    return 2 * kInset + n * m_cellSize.height() + (n - 1) * kGap;
}

QRectF BookGridLayout::cellRect(int index) const
{
    if (index < 0 || index >= m_itemCount)
        return {};
    const int row = index / m_columns;
    const int column = index % m_columns;
    return {kInset + column * (m_cellSize.width() + kGap), kInset + row * (m_cellSize.height() + kGap),
            m_cellSize.width(), m_cellSize.height()};
}

int BookGridLayout::indexAt(QPointF position) const
{
    const qreal x = position.x() - kInset;
    const qreal y = position.y() - kInset;
    // Negatives must go first: int() truncates towards zero and would put -0.5 in column 0.
    if (x < 0 || y < 0 || m_itemCount == 0)
        return -1;
    const int column = int(x / (m_cellSize.width() + kGap));
    const int row = int(y / (m_cellSize.height() + kGap));
    if (column >= m_columns)
        return -1;
    const int index = row * m_columns + column;
    // The division counts a gap as part of the cell before it, so the rectangle has the final say.
    if (index >= m_itemCount || !cellRect(index).contains(position))
        return -1;
    return index;
}

std::pair<int, int> BookGridLayout::cellsBetween(qreal top, qreal bottom) const
{
    if (m_itemCount == 0 || bottom < top)
        return {0, -1};
    const qreal pitch = m_cellSize.height() + kGap;
    // The first row whose bottom edge reaches the band and the last whose top edge does. With
    // cells 192 high the pitch is 200: a band from 210 to 400 gives row 1 for both, while 201 to
    // 207 lies in a gap and gives 1 and 0, hence no cells.
    const int firstRow = std::max(0, int(std::ceil((top - kInset - m_cellSize.height()) / pitch)));
    const int lastRow = std::min(rows() - 1, int(std::floor((bottom - kInset) / pitch)));
    if (lastRow < firstRow)
        return {0, -1};
    // A short last row ends at the last item: 7 items in 3 columns stop at 6, not 8.
    return {firstRow * m_columns, std::min(m_itemCount - 1, (lastRow + 1) * m_columns - 1)};
}

QRectF BookGridLayout::coverRect(const QRectF& cell, qreal captionHeight)
{
    // A caption higher than the cell is cut to the cell's height, which leaves an empty cover
    // instead of a negative one.
    return cell.adjusted(0, 0, 0, -std::min(captionHeight, cell.height()));
}

QRectF BookGridLayout::captionRect(const QRectF& cell, qreal captionHeight)
{
    const qreal height = std::min(captionHeight, cell.height());
    return {cell.left(), cell.bottom() - height, cell.width(), height};
}

} // namespace lorevane
