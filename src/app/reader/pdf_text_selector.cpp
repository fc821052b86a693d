// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_text_selector.h"

#include <algorithm>
#include <limits>

namespace lorevane {

namespace {

// How far inside a line's edge the requested point lies, so that it falls on the edge character itself.
constexpr qreal kInside = 0.05;
// A position this close above or below a line still counts as on it.
constexpr qreal kLineSlack = 1.0;

// At mid-height, kInside in from the left edge: a line from x 100 to 300 and y 50 to 62 gives
// (100.05, 56), and endOf gives (299.95, 56).
QPointF startOf(const QRectF& line) { return {line.left() + kInside, line.center().y()}; }
QPointF endOf(const QRectF& line) { return {line.right() - kInside, line.center().y()}; }

} // namespace

// Also true without any pages, since all_of holds for an empty range; select() can add a page
// whose text is empty, so counting pages would not do.
bool PdfTextSelection::isEmpty() const
{
    return std::all_of(pages.cbegin(), pages.cend(),
                       [](const PdfPageSelection& p) { return p.text.isEmpty(); });
}

QString PdfTextSelection::text() const
{
    QStringList parts;
    for (const PdfPageSelection& page : pages)
        if (!page.text.isEmpty())
            parts << page.text;
    return parts.join(QLatin1Char('\n'));
}

static QList<QPolygonF> outlinesOf(const QList<QRectF>& boxes)
{
    QList<QPolygonF> outlines;
    outlines.reserve(boxes.size());
    for (const QRectF& box : boxes)
        outlines << QPolygonF(box);
    return outlines;
}

PdfTextSelector::PdfTextSelector(ReaderDocument* document)
    : m_document(document)
{
}

// Each box is compared with the last line alone, so the input order matters: side by side columns
// stay apart as long as their boxes do not alternate.
QList<QRectF> PdfTextSelector::joinIntoLines(const QList<QPolygonF>& outlines)
{
    QList<QRectF> lines;
    for (const QPolygonF& outline : outlines) {
        const QRectF box = outline.boundingRect();
        if (!lines.isEmpty()) {
            QRectF& line = lines.last();
            const qreal shared = std::min(line.bottom(), box.bottom()) - std::max(line.top(), box.top());
            // Measured against the lower of the two heights, so a small raised character still
            // joins its line. A line at y 100 to 112 and a box at 104 to 116 share 8, at least
            // half of 12, and become 100 to 116; boxes that do not touch give a negative value.
            if (shared >= 0.5 * std::min(line.height(), box.height())) {
                line = line.united(box);
                continue;
            }
        }
        lines << box;
    }
    return lines;
}

void PdfTextSelector::setDocument(ReaderDocument* document)
{
    m_document = document;
    // The cache is keyed by page number alone, so entries of the previous document would otherwise
    // answer for the new one.
    m_pages.clear();
}

// Needs a document, which select() checks first. The reference points into the hash and may dangle
// once another page is inserted, so finish with one page before asking for the next.
const PdfTextSelector::PageLayer& PdfTextSelector::pageText(int page)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        PageText words = m_document->text(page);
        const QList<QPolygonF> bounds = outlinesOf(words.wordBoxes());
        const QString text = words.plainText();
        it = m_pages.insert(page, PageLayer{std::move(words), text, bounds, joinIntoLines(bounds)});
    }
    return *it;
}

PdfTextSelector::Location PdfTextSelector::locate(const PageLayer& text, QPointF point)
{
    const auto& lines = text.lines;
    const qsizetype count = lines.size();
    Location at;

    // On a line (the nearest one when lines overlap): the point moved inside it.
    qsizetype best = -1;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF& line = lines[i];
        if (point.y() < line.top() - kLineSlack || point.y() > line.bottom() + kLineSlack)
            continue;
        const qreal distance = std::max({line.left() - point.x(), point.x() - line.right(), qreal(0)});
        // Distance is horizontal only and 0 within the line; on a tie the earlier line stays.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        const QRectF& line = lines[best];
        const qreal lo = line.left() + kInside;
        // A line narrower than twice kInside would put hi below lo, which std::clamp does not
        // allow.
        const qreal hi = std::max(lo, line.right() - kInside);
        const QPointF onText(std::clamp(point.x(), lo, hi), line.center().y());
        at.order = at.startOrder = at.endOrder = qreal(best);
        at.x = onText.x();
        at.start = at.end = onText;
        return at;
    }

    // Between lines, or above or below all of them: after the previous line and before the next.
    qsizetype next = count;
    for (qsizetype i = 0; i < count; ++i) {
        if (lines[i].top() > point.y()) {
            next = i;
            break;
        }
    }
    at.order = qreal(next) - 0.5;
    at.x = 0;
    if (next < count) {
        at.start = startOf(lines[next]);
        at.startOrder = qreal(next);
    }
    if (next > 0) {
        at.end = endOf(lines[next - 1]);
        at.endOrder = qreal(next - 1);
    }
    return at;
}

PdfPageSelection PdfTextSelector::selectOnPage(int page, QPointF start, QPointF end)
{
    const TextSpan span = pageText(page).words.between(start, end);
    const QList<QPolygonF> bounds = outlinesOf(span.boxes);
    return {page, span.text, bounds, joinIntoLines(bounds)};
}

PdfTextSelection PdfTextSelector::select(PdfPagePoint a, PdfPagePoint b)
{
    PdfTextSelection result;
    if (!m_document)
        return result;
    const int pageCount = m_document->pageCount();
    if (a.page < 0 || b.page < 0 || a.page >= pageCount || b.page >= pageCount)
        return result;

    if (a.page == b.page) {
        const PageLayer& text = pageText(a.page);
        Location la = locate(text, a.point);
        Location lb = locate(text, b.point);
        // Line order decides first and x only within a line, so a slightly slanted drag along one
        // line ignores its change in y.
        if (std::pair(lb.order, lb.x) < std::pair(la.order, la.x))
            std::swap(la, lb);
        if (!la.start || !lb.end)
            return result;
        if (la.startOrder > lb.endOrder || (la.startOrder == lb.endOrder && la.start->x() >= lb.end->x()))
            return result;
        result.pages << selectOnPage(a.page, *la.start, *lb.end);
        return result;
    }

    if (b.page < a.page)
        std::swap(a, b);
    // The first page from the position to its last character, the pages between whole, the last page from its
    // first character to the position.
    if (const PageLayer& text = pageText(a.page); !text.lines.isEmpty()) {
        const Location at = locate(text, a.point);
        // A position below the last line has no start, so this page adds nothing.
        if (at.start)
            result.pages << selectOnPage(a.page, *at.start, endOf(text.lines.last()));
    }
    // Whole pages come straight from the cached layer; those without text are left out.
    for (int page = a.page + 1; page < b.page; ++page) {
        const PageLayer& text = pageText(page);
        if (!text.text.isEmpty())
            result.pages << PdfPageSelection{page, text.text, text.bounds, text.lines};
    }
    if (const PageLayer& text = pageText(b.page); !text.lines.isEmpty()) {
        const Location at = locate(text, b.point);
        // A position above the first line has no end, so the last page is left out.
        if (at.end)
            result.pages << selectOnPage(b.page, startOf(text.lines.first()), *at.end);
    }
    return result;
}

} // namespace lorevane
