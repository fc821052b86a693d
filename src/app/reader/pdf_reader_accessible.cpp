// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_reader_accessible.h"

#include "app/reader/pdf_reader_view.h"
#include "app/ui/accessible_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace lorevane {

PdfReaderPageText::PdfReaderPageText(PdfReaderView* view)
    : QObject(view)
    , m_view(view)
{
    connect(view, &PdfReaderView::centrePageChanged, this, &PdfReaderPageText::update);
    connect(view, &PdfReaderView::documentChanged, this, [this] {
        // The view dropped the task under way with its document.
        m_reading = -1;
        clear();
        update();
    });
    connect(view, &PdfReaderView::selectionChanged, this, &PdfReaderPageText::selectionChanged);
}

QRectF PdfReaderPageText::characterBox(int offset) const
{
    return offset >= 0 && offset < m_boxes.size() ? m_boxes[offset] : QRectF();
}

int PdfReaderPageText::offsetAt(QPointF pagePoint) const
{
    int best = -1;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_text[i] == u'\n' || m_text[i] == u' ')
            continue;
        const QRectF& box = m_boxes[i];
        if (box.contains(pagePoint))
            return i;
        const qreal dx = std::max({box.left() - pagePoint.x(), 0.0, pagePoint.x() - box.right()});
        const qreal dy = std::max({box.top() - pagePoint.y(), 0.0, pagePoint.y() - box.bottom()});
        // A character on the point's line wins over a nearer one on another line.
        const qreal distance = dy * 1000 + dx;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::optional<std::pair<int, int>> PdfReaderPageText::selection() const { return m_selection; }

void PdfReaderPageText::update()
{
    const int page = m_view->centrePage();
    if (!(m_wanted || QAccessible::isActive()) || page < 0 || !m_view->document()) {
        if (page < 0)
            clear();
        return;
    }
    if (page == m_page || page == m_reading)
        return;
    read(page);
}

void PdfReaderPageText::request()
{
    m_wanted = true;
    update();
}

void PdfReaderPageText::read(int page)
{
    m_view->cancelEngineTasks(this);
    m_reading = page;
    QPointer<PdfReaderPageText> self(this);
    m_view->queueEngineTask(this, [self, page](ReaderDocument* document) -> std::function<void()> {
        PageText text = document->text(page);
        return [self, page, text = std::move(text)] {
            if (self && self->m_reading == page)
                self->setText(page, text);
        };
    });
}

void PdfReaderPageText::setText(int page, const PageText& text)
{
    m_reading = -1;
    const QString old = m_text;
    const bool turned = m_page >= 0 && m_page != page;
    m_page = page;
    m_text = text.plainText();
    m_boxes.clear();
    m_boxes.reserve(m_text.size());
    for (qsizetype w = 0; w < text.words.size(); ++w) {
        const TextWord& word = text.words[w];
        const qsizetype n = word.text.size();
        const bool ownBoxes = word.characters.size() == n;
        for (qsizetype c = 0; c < n; ++c) {
            if (ownBoxes) {
                m_boxes << word.characters[c];
            } else {
                // The word's box shared evenly between its characters.
                const qreal width = word.box.width() / qreal(n);
                m_boxes << QRectF(word.box.left() + c * width, word.box.top(), width, word.box.height());
            }
        }
        if (w + 1 < text.words.size() && (word.lineEnd || word.spaceAfter))
            m_boxes << (m_boxes.isEmpty() ? word.box : m_boxes.back());
    }
    m_boxes.resize(m_text.size()); // a word that plainText() spells otherwise would shift every box after it
    m_selection.reset();
    // Screen readers hear of the new page's text as the text that replaced the old one.
    QAccessibleTextUpdateEvent event(m_view, 0, old, m_text);
    QAccessible::updateAccessibility(&event);
    Q_EMIT textChanged();
    selectionChanged();
    // A page that read aloud turned to is not announced over the voice reading it.
    if (turned && m_view->hasFocus() && m_view->readAloudPage() != page &&
        (m_wanted || QAccessible::isActive()))
        presentAsNewPage();
}

void PdfReaderPageText::presentAsNewPage()
{
    // Screen readers say a page that turned under the focus only as a new object taking it: Qt 6.4's name event
    // carries no name, and a caret back at 0 is the offset they last saw. So the pages get a new accessible
    // object (and bus path) whose focus event makes them say its name and its first line.
    if (QAccessibleInterface* current = QAccessible::queryAccessibleInterface(m_view))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    QAccessibleEvent focus(m_view, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void PdfReaderPageText::clear()
{
    if (m_page < 0 && m_text.isEmpty())
        return;
    const QString old = m_text;
    m_page = -1;
    m_text.clear();
    m_boxes.clear();
    m_selection.reset();
    QAccessibleTextUpdateEvent event(m_view, 0, old, QString());
    QAccessible::updateAccessibility(&event);
    Q_EMIT textChanged();
}

void PdfReaderPageText::selectionChanged()
{
    std::optional<std::pair<int, int>> now;
    for (const PdfPageSelection& selected : m_view->selection().pages) {
        if (selected.page != m_page)
            continue;
        int first = -1;
        int last = -1;
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (m_text[i] == u'\n' || m_text[i] == u' ')
                continue;
            const QPointF centre = m_boxes[i].center();
            const bool inside =
                std::any_of(selected.bounds.cbegin(), selected.bounds.cend(),
                            [&](const QPolygonF& bound) { return bound.boundingRect().contains(centre); });
            if (inside) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first >= 0)
            now = std::pair(first, last + 1);
    }
    if (now == m_selection)
        return;
    m_selection = now;
    QAccessibleTextSelectionEvent event(m_view, now ? now->first : 0, now ? now->second : 0);
    event.setCursorPosition(now ? now->second : 0);
    QAccessible::updateAccessibility(&event);
}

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

} // namespace lorevane
