// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shelf/book_grid_accessible.h"

#include "app/pinned_strings.h"
#include "app/shelf/book_grid_view.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace lorevane {

namespace {

// Presents a grid of painted books to screen readers as a list with one item per book. A factory
// gives Qt the list interface for a grid widget; the list makes the interface for a cell when its
// index is first asked for, registers it with Qt and keeps its id. A cell stores only the grid and
// an index and reads text, place and state from the grid on each call, so replacing the books
// needs no update here. Focus announcements fetch their cell through the same list, so they name
// the object a reader already knows.
class BookCellAccessible : public QAccessibleInterface {
public:
    BookCellAccessible(BookGridView* grid, int index)
        : m_grid(grid)
        , m_index(index)
    {
    }

    // The guarded pointer turns null when the grid is destroyed, and the index can fall past the
    // end when a shorter list is set; a screen reader may still hold the cell in both cases.
    bool isValid() const override { return m_grid && m_index < m_grid->books().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_grid->accessibleTextOf(m_index);
        case QAccessible::Description:
            // The place in the shelf, "1 dari 3": Qt has no position-in-set to hand over, and screen readers
            // speak an item's description after its name.
            return QCoreApplication::translate(pinned::app::texts::kBookGridContext,
                                               pinned::app::texts::kPlaceInShelf)
                .arg(m_index + 1)
                .arg(m_grid->books().size());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = m_grid->cellRect(m_index);
        // The grid's cell rectangle already has the scroll offset taken off, so only the
        // viewport's own place on the screen is added.
        return {m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        state.selectable = true;
        const bool current = m_grid->currentIndex() == m_index;
        state.selected = current;
        state.focused = current && m_grid->hasFocus();
        // Both rectangles are in viewport coordinates, so a cell that shows even partly does not
        // count as offscreen.
        state.offscreen = !m_grid->viewport()->rect().intersects(m_grid->cellRect(m_index));
        state.disabled = !m_grid->isInteractive();
        return state;
    }

private:
    QPointer<BookGridView> m_grid;
    int m_index;
};

class BookGridAccessible : public QAccessibleWidget {
public:
    explicit BookGridAccessible(BookGridView* grid)
        : QAccessibleWidget(grid, QAccessible::List, grid->accessibleName())
    {
    }
    // The cells have no QObject whose destruction would drop them from Qt's registry, so the list
    // removes them by id.
    ~BookGridAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(grid()->books().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = m_cells.constFind(index);
        // One interface per index for the list's whole life: asking twice for index 3 gives the
        // same object, which indexOfChild relies on when it compares pointers.
        if (it == m_cells.cend())
            it = m_cells.insert(
                index, QAccessible::registerAccessibleInterface(new BookCellAccessible(grid(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The hash is keyed by index, so finding a child's index means a search through its
        // values. A cell left over from a longer list gives -1.
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen readers ask in screen coordinates, while the cells are placed relative to the
        // viewport. A point in a gap or the inset finds no child.
        const QPoint at = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int index = 0; index < childCount(); ++index)
            if (grid()->cellRect(index).contains(at))
                return child(index);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no current book the index is negative, and child() answers null for it.
        return grid()->hasFocus() ? child(grid()->currentIndex()) : nullptr;
    }

private:
    BookGridView* grid() const { return static_cast<BookGridView*>(widget()); }

    // Mutable because the const child() fills it on demand. Entries past a shortened list stay and
    // serve again if the list grows.
    mutable QHash<int, QAccessible::Id> m_cells;
};

QAccessibleInterface* bookGridAccessibleFactory(const QString& className, QObject* object)
{
    // Qt also asks with the names of base classes, so the exact name decides which widgets get
    // this list; null leaves the others to their usual interface.
    if (className == QLatin1String("lorevane::BookGridView") && object && object->isWidgetType())
        return new BookGridAccessible(static_cast<BookGridView*>(object));
    return nullptr;
}

} // namespace

void installBookGridAccessibility()
{
    // The static's initialiser runs once however many grids call this, so the factory is not added
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&bookGridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceFocusedCell(BookGridView* grid, int index)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    // Going through child() registers the cell if need be and gives null for an index outside the
    // list, in which case nothing is announced.
    QAccessibleInterface* cell = list ? list->child(index) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace lorevane
