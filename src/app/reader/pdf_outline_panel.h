// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "reader_engine/pdf_outline.h"

#include <QAbstractItemModel>
#include <QWidget>

class QTreeView;

namespace lorevane {

class OpenBook;

// A book's outline for a tree view: entry titles with their page numbers beside them, the entry being read in
// bold. Indexes point into the flat entries, so a large outline costs nothing to show until it is expanded.
class LOREVANE_APP_EXPORT PdfOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { TitleColumn, PageColumn };

    using QAbstractItemModel::QAbstractItemModel;

    void setOutline(PdfOutline outline);
    const PdfOutline& outline() const { return m_outline; }
    // The entry being read (-1 for none), marked in bold.
    void setCurrentEntry(int entry);
    int currentEntry() const { return m_current; }
    QModelIndex indexOf(int entry, int column = TitleColumn) const;
    int entryAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    PdfOutline m_outline;
    int m_current = -1;
};

// The side panel listing an open book's outline, as the book reads it for each document. It follows the page being
// read, and asks for the place of an entry clicked or chosen with Enter; Escape hands the keyboard back.
class LOREVANE_APP_EXPORT PdfOutlinePanel : public QWidget {
    Q_OBJECT
public:
    explicit PdfOutlinePanel(OpenBook* book, QWidget* parent = nullptr);

    bool hasOutline() const { return !m_model->outline().isEmpty(); }
    QTreeView* tree() const { return m_tree; }
    PdfOutlineModel* model() const { return m_model; }

Q_SIGNALS:
    // The shown document's outline was read (true when it has entries), or the document went away (false).
    void outlineChanged(bool available);
    // An entry was chosen: the reader goes to its page, `top` (0 to 1) down it.
    void placeChosen(int page, qreal top);
    // Escape in the list: the keyboard goes back to the pages.
    void dismissed();

private:
    void showOutline();
    void followReader(int page);
    void goToEntry(const QModelIndex& index);

    OpenBook* m_book;
    PdfOutlineModel* m_model;
    QTreeView* m_tree;
};

} // namespace lorevane
