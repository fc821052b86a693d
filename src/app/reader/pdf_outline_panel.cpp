// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_outline_panel.h"

#include "app/pinned_strings.h"
#include "app/reader/open_book.h"
#include "app/ui/plain_text.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

void PdfOutlineModel::setOutline(PdfOutline outline)
{
    // View indexes carry entry numbers of the old outline, so the swap happens inside a model
    // reset, which makes views drop them. The current entry is such a number too and is cleared
    // with them.
    beginResetModel();
    m_outline = std::move(outline);
    m_current = -1;
    endResetModel();
}

void PdfOutlineModel::setCurrentEntry(int entry)
{
    // Any number outside the outline means no current entry, so the mark is taken away rather than
    // left on the old row.
    if (entry < 0 || entry >= m_outline.entries.size())
        entry = -1;
    if (entry == m_current)
        return;
    // The new value is stored before the signals go out, because a view may call data() in answer
    // to them. Both the row that loses the bold and the one that gains it are announced, across
    // both columns.
    const int previous = std::exchange(m_current, entry);
    for (int changed : {previous, entry})
        if (changed >= 0)
            Q_EMIT dataChanged(indexOf(changed, TitleColumn), indexOf(changed, PageColumn));
}

QModelIndex PdfOutlineModel::indexOf(int entry, int column) const
{
    if (entry < 0 || entry >= m_outline.entries.size())
        return {};
    // The index carries the entry's place in the flat list as its internal id, while its row is
    // the place among its siblings. Going from an index to its entry and back therefore needs no
    // search.
    return createIndex(m_outline.entries[entry].row, column, quintptr(entry));
}

int PdfOutlineModel::entryAt(const QModelIndex& index) const
{
    // An index of another model would carry an id with a different meaning, so it counts as no
    // entry.
    return index.isValid() && index.model() == this ? int(index.internalId()) : -1;
}

QModelIndex PdfOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only title cells have children, as is usual for Qt tree models; a page cell as parent gives
    // nothing here and no rows in rowCount().
    if (column < 0 || column > PageColumn || (parent.isValid() && parent.column() != TitleColumn))
        return {};
    // A valid parent has to come from this model and its present outline, since its entry number
    // is used here without a further check.
    const QList<int>& rows =
        parent.isValid() ? m_outline.entries[entryAt(parent)].children : m_outline.topLevel;
    return row >= 0 && row < rows.size() ? createIndex(row, column, quintptr(rows[row])) : QModelIndex();
}

QModelIndex PdfOutlineModel::parent(const QModelIndex& index) const
{
    const int entry = entryAt(index);
    // A top-level entry has -1 as its parent, which indexOf() turns into the invalid index that Qt
    // takes for the root.
    return entry < 0 ? QModelIndex() : indexOf(m_outline.entries[entry].parent);
}

int PdfOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_outline.topLevel.size());
    return parent.column() == TitleColumn ? int(m_outline.entries[entryAt(parent)].children.size()) : 0;
}

int PdfOutlineModel::columnCount(const QModelIndex&) const { return 2; }

QVariant PdfOutlineModel::data(const QModelIndex& index, int role) const
{
    const int entry = entryAt(index);
    if (entry < 0)
        return {};
    const PdfOutlineEntry& e = m_outline.entries[entry];
    // Pages are stored from 0 and shown from 1; an entry without a page has an empty string here,
    // which the cases below rely on.
    const QString page = e.page >= 0 ? QString::number(e.page + 1) : QString();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == TitleColumn ? e.title : page;
    case Qt::ToolTipRole:
        // Both values go into one arg() call, so a title that itself contains "%2" is not taken
        // for the page's placeholder.
        return plainToolTip(e.page >= 0 ? tr(texts::kOutlineEntry).arg(e.title, page) : e.title);
    case Qt::AccessibleTextRole:
        // A page cell with no number is read out as its title instead of as nothing.
        return index.column() == TitleColumn || page.isEmpty() ? e.title : tr(texts::kOutlinePage).arg(page);
    case Qt::AccessibleDescriptionRole: {
        QString description = e.page >= 0 ? tr(texts::kOutlinePage).arg(page) : QString();
        // Bold type says nothing to a screen reader, so the current entry is also named in words,
        // after the page and a comma when there is a page.
        if (entry == m_current)
            description +=
                (description.isEmpty() ? QString() : QStringLiteral(", ")) + tr(texts::kOutlineCurrent);
        return description;
    }
    case Qt::FontRole:
        if (entry == m_current) {
            // Only the weight is set, so the standard delegate fills in the family and size from
            // the view's own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == PageColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

namespace {

// Qt 6.4's tree tells screen readers that the focus is on its new current entry even while it has no focus, so
// following the reader through a hidden outline took a screen reader's focus off the pages at every page.
class OutlineTree : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (hasFocus()) {
            QTreeView::currentChanged(current, previous);
            return;
        }
        // Calling the grandparent's version keeps the ordinary handling of a new current entry and
        // leaves out QTreeView's notice to screen readers. The repaint is asked for here because
        // QTreeView's own step is skipped.
        QAbstractItemView::currentChanged(current, previous);
        viewport()->update();
    }
};

} // namespace

PdfOutlinePanel::PdfOutlinePanel(OpenBook* book, QWidget* parent)
    : QWidget(parent)
    , m_book(book)
    , m_model(new PdfOutlineModel(this))
    , m_tree(new OutlineTree(this))
{
    setObjectName(objects::kOutlinePanel);
    setAccessibleName(tr(texts::kOutlineHeading));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(tr(texts::kOutlineHeading), this);
    heading->setObjectName(objects::kOutlineHeading);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(heading);

    m_tree->setObjectName(objects::kOutlineTree);
    m_tree->setAccessibleName(tr(texts::kOutlineTree));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Rows of one height let the view lay out thousands of entries without measuring each.
    m_tree->setUniformRowHeights(true);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last section would otherwise take up the spare width; here the titles stretch and the
    // page numbers keep the width that showOutline() sets.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(PdfOutlineModel::TitleColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(PdfOutlineModel::PageColumn, QHeaderView::Fixed);
    layout->addWidget(m_tree, 1);

    connect(m_tree, &QTreeView::clicked, this, &PdfOutlinePanel::goToEntry);
    connect(m_tree, &QTreeView::activated, this, &PdfOutlinePanel::goToEntry);
    // The widget context limits Escape to when the tree itself has the focus, so the key keeps its
    // other uses elsewhere in the window.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), m_tree, nullptr, nullptr, Qt::WidgetShortcut);
    connect(back, &QShortcut::activated, this, &PdfOutlinePanel::dismissed);
    connect(m_book, &OpenBook::outlineChanged, this, &PdfOutlinePanel::showOutline);
    connect(m_book, &OpenBook::centrePageChanged, this, &PdfOutlinePanel::followReader);
    // The book may have its outline before the panel exists, and no change signal would follow for
    // it. Nobody can be connected to this panel yet, so its owner learns the state from
    // hasOutline().
    m_model->setOutline(m_book->outline());
}

void PdfOutlinePanel::showOutline()
{
    // Wide enough for the book's highest page number.
    m_tree->header()->resizeSection(
        PdfOutlineModel::PageColumn,
        m_tree->fontMetrics().horizontalAdvance(QString::number(m_book->pageCount())) + 16);
    m_model->setOutline(m_book->outline());
    // Setting the outline cleared the current entry, so the page being read is looked up again
    // even though it has not changed. Listeners are told last, when the tree is already in its new
    // state.
    followReader(m_book->centrePage());
    Q_EMIT outlineChanged(hasOutline());
}

void PdfOutlinePanel::followReader(int page)
{
    const int entry = m_model->outline().entryForPage(page);
    // Turning pages within one chapter mostly finds the same entry; stopping here leaves branches
    // the reader has collapsed in the meantime closed.
    if (entry == m_model->currentEntry())
        return;
    m_model->setCurrentEntry(entry);
    // Before the first entry's page the entry is -1: the bold mark has just been removed, and the
    // tree's position stays where it was.
    const QModelIndex index = m_model->indexOf(entry);
    if (!index.isValid())
        return;
    // The ancestors are opened first, since a row inside a collapsed branch cannot be scrolled to.
    // This also happens while the list has the focus.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_tree->expand(up);
    // While the reader browses the list with the keys, its place in the list is left alone.
    if (!m_tree->hasFocus()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
}

void PdfOutlinePanel::goToEntry(const QModelIndex& index)
{
    const int entry = m_model->entryAt(index);
    if (entry < 0)
        return;
    const PdfOutlineEntry& target = m_model->outline().entries[entry];
    // An entry without a page only acts as a heading, so choosing it does nothing. A negative top
    // is sent as 0, the upper edge of the page, which keeps the signal's range.
    if (target.page >= 0)
        Q_EMIT placeChosen(target.page, std::max(target.top, qreal(0)));
}

} // namespace lorevane
