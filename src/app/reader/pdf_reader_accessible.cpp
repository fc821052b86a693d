// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_reader_accessible.h"

#include "app/reader/pdf_reader_page_text.h"
#include "app/reader/pdf_reader_view.h"
#include "app/ui/accessible_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace lorevane {

namespace {

class PdfReaderViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PdfReaderViewAccessible(PdfReaderView* view)
        : QAccessibleWidget(view, QAccessible::Document)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    // The selection: the reader's, on the page held.
    void selection(int index, int* start, int* end) const override
    {
        const auto selected = pageText()->selection();
        *start = index == 0 && selected ? selected->first : 0;
        *end = index == 0 && selected ? selected->second : 0;
    }
    int selectionCount() const override { return pageText()->selection() ? 1 : 0; }
    // Selecting is the reader's own (with the mouse); an assistive technology reads it but does not make it.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override
    {
        const auto selected = pageText()->selection();
        return selected ? selected->second : 0;
    }
    void setCursorPosition(int) override {}

    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    QString text(int start, int end) const override
    {
        const QString& all = readText();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(readText().size()); }
    QRect characterRect(int offset) const override
    {
        const PdfReaderPageText* page = pageText();
        const QRectF box = page->characterBox(offset);
        if (box.isNull() || page->page() < 0)
            return {};
        const QPointF topLeft = view()->viewportPointOf({page->page(), box.topLeft()});
        const QPointF bottomRight = view()->viewportPointOf({page->page(), box.bottomRight()});
        const QPoint origin = view()->viewport()->mapToGlobal(QPoint(0, 0));
        return QRectF(topLeft, bottomRight).toAlignedRect().translated(origin);
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const PdfReaderPageText* page = pageText();
        const PdfPagePoint at = view()->pagePointAt(view()->viewport()->mapFromGlobal(point));
        return at.page == page->page() ? page->offsetAt(at.point) : -1;
    }
    void scrollToSubstring(int start, int end) override
    {
        const PdfReaderPageText* page = pageText();
        QRectF area;
        for (int i = start; i < end; ++i)
            area = area.united(page->characterBox(i));
        if (page->page() >= 0 && !area.isNull())
            view()->revealPageRect(page->page(), area);
    }
    // One run without attributes over the whole text: a run of no characters made screen readers that read the
    // text run by run stop one character short.
    QString attributes(int offset, int* start, int* end) const override
    {
        const int count = characterCount();
        *start = offset >= 0 && offset <= count ? 0 : -1;
        *end = offset >= 0 && offset <= count ? count : -1;
        return {};
    }
    // Qt 6.4's own lookups by word or sentence never return at the text's end.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType unit, int* start, int* end) const override
    {
        return answer(accessibletext::at(readText(), offset, unit), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType unit, int* start,
                             int* end) const override
    {
        return answer(accessibletext::before(readText(), offset, unit), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType unit, int* start,
                            int* end) const override
    {
        return answer(accessibletext::after(readText(), offset, unit), start, end);
    }

private:
    static QString answer(const accessibletext::Piece& piece, int* start, int* end)
    {
        *start = piece.start;
        *end = piece.end;
        return piece.text;
    }
    PdfReaderView* view() const { return static_cast<PdfReaderView*>(widget()); }
    PdfReaderPageText* pageText() const { return view()->accessiblePageText(); }
    // Asking is a sign that someone listens: the page's text is read now if it was not yet, and comes with a
    // text event.
    const QString& readText() const
    {
        pageText()->request();
        return pageText()->text();
    }
};

QAccessibleInterface* readerViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("lorevane::PdfReaderView") && object && object->isWidgetType())
        return new PdfReaderViewAccessible(static_cast<PdfReaderView*>(object));
    return nullptr;
}

} // namespace

void installReaderViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&readerViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// As the library loads: before any view is built, whoever builds it.
Q_CONSTRUCTOR_FUNCTION(installReaderViewAccessibility)

} // namespace lorevane
