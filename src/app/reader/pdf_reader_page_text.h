// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "reader_engine/reader_engine.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace lorevane {

class OpenBook;

// The text of the page being read, for screen readers: the words of an open book's page under the view's centre in
// reading order, as PageText::plainText() joins them, with each character's box. It is read by an engine task on
// the book's worker whenever that page changes, and only while an assistive technology listens (or once one asks
// for it), so that a reader without one pays nothing. A page that arrives while the view has the focus comes with a
// new accessible object for the view, which takes the focus. Owned by the view, whose accessible events it sends.
class LOREVANE_APP_EXPORT PdfReaderPageText : public QObject {
    Q_OBJECT
public:
    PdfReaderPageText(OpenBook* book, QWidget* view);

    // The page whose text is held (from 0), -1 while none is.
    int page() const { return m_page; }
    const QString& text() const { return m_text; }
    // In page points; a line break or a space has the box of the character before it.
    QRectF characterBox(int offset) const;
    // The character whose box is nearest a page point, -1 without text.
    int offsetAt(QPointF pagePoint) const;
    // Where the reader's selection lies in text(), as [start, end); nullopt when nothing on this page is selected.
    std::optional<std::pair<int, int>> selection() const;
    // Reads the page being read, if it is not the one held and someone listens.
    void update();
    // Someone asked for the text: from now on it follows the page even where Qt reports no assistive
    // technology (a bridge that started late, or a test's update handler).
    void request();

Q_SIGNALS:
    void textChanged();

private:
    void read(int page);
    void setText(int page, const PageText& text);
    void clear();
    void selectionChanged();
    // The pages as a new document with the focus: how a screen reader hears that the page turned.
    void presentAsNewPage();

    OpenBook* m_book;
    QWidget* m_view;
    int m_page = -1;
    int m_reading = -1; // the page a task is reading, -1 while none is
    bool m_wanted = false;
    QString m_text;
    QList<QRectF> m_boxes; // one per QChar of m_text
    std::optional<std::pair<int, int>> m_selection;
};

} // namespace lorevane
