#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace lorevane {

// The bookshelf grid for screen readers: a list whose items are the books' cells (title, author and due date;
// focused as the keyboard moves), though the cells are painted rather than widgets.
QAccessibleInterface* bookGridAccessibleFactory(const QString& className, QObject* object);

class BookGridView;
// Tells screen readers that the keyboard's focus is now on a book's cell.
void announceFocusedCell(BookGridView* grid, int index);

} // namespace lorevane
