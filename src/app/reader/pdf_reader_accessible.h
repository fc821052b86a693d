// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "reader_engine/reader_engine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

namespace lorevane {

class PdfReaderView;

// The text of the page a reader view shows, for screen readers: the words of the page under the view's centre in
// reading order, as PageText::plainText() joins them, with each character's box. It is read by an engine task on
// the view's worker whenever that page changes, and only while an assistive technology listens (or once one asks
// for it), so that a reader without one pays nothing. A page that arrives while the view has the focus comes with a
// new accessible object for the view, which takes the focus. Owned by the view.
class LOREVANE_APP_EXPORT PdfReaderPageText : public QObject {
    Q_OBJECT
public:
    explicit PdfReaderPageText(PdfReaderView* view);

    // The page whose text is held (from 0), -1 while none is.
    int page() const { return m_page; }
    const QString& text() const { return m_text; }
    // In page points; a line break or a space has the box of the character before it.
    QRectF characterBox(int offset) const;
    // The character whose box is nearest a page point, -1 without text.
    int offsetAt(QPointF pagePoint) const;
    // Where the reader's selection lies in text(), as [start, end); nullopt when nothing on this page is selected.
    std::optional<std::pair<int, int>> selection() const;
    // Reads the page under the view's centre, if it is not the one held and someone listens.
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

    PdfReaderView* m_view;
    int m_page = -1;
    int m_reading = -1; // the page a task is reading, -1 while none is
    bool m_wanted = false;
    QString m_text;
    QList<QRectF> m_boxes; // one per QChar of m_text
    std::optional<std::pair<int, int>> m_selection;
};

// Screen readers see a reader view as a document whose text is its page's (PdfReaderPageText) and whose name is
// its accessible name ("Halaman 3 dari 120"). Installed once, before a view is first built: Qt keeps the first
// interface it made for a widget.
void installReaderViewAccessibility();

} // namespace lorevane
