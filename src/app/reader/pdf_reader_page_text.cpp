// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_reader_page_text.h"

#include "app/reader/open_book.h"

#include <QAccessible>
#include <QPolygonF>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace lorevane {

PdfReaderPageText::PdfReaderPageText(OpenBook* book, QWidget* view)
    : QObject(view)
    , m_book(book)
    , m_view(view)
{
    connect(book, &OpenBook::centrePageChanged, this, &PdfReaderPageText::update);
    connect(book, &OpenBook::documentChanged, this, [this] {
        // The book dropped the task under way with its document.
        m_reading = -1;
        clear();
        update();
    });
    connect(book, &OpenBook::selectionChanged, this, &PdfReaderPageText::selectionChanged);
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
    const int page = m_book->centrePage();
    if (!(m_wanted || QAccessible::isActive()) || page < 0 || !m_book->document()) {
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
    m_book->cancelTasks(this);
    m_reading = page;
    QPointer<PdfReaderPageText> self(this);
    m_book->queueTask(this, [self, page](ReaderDocument* document) -> std::function<void()> {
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
    if (turned && m_view->hasFocus() && m_book->spokenPage() != page && (m_wanted || QAccessible::isActive()))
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
    for (const PdfPageSelection& selected : m_book->selection().pages) {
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

} // namespace lorevane
