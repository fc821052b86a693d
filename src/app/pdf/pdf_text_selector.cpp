#include "app/pdf/pdf_text_selector.h"

#include <QPdfDocument>

#include <algorithm>
#include <limits>

namespace lorevane {

namespace {

// How far inside a run's edge the requested point lies, so that Qt PDF hits the edge character itself. At a
// run's right edge its past-the-end rule then includes that character.
constexpr qreal kInside = 0.05;
// A position this close above or below a run still counts as on its line.
constexpr qreal kLineSlack = 1.0;

QPointF startOf(const QRectF& run) { return {run.left() + kInside, run.center().y()}; }
QPointF endOf(const QRectF& run) { return {run.right() - kInside, run.center().y()}; }

} // namespace

bool PdfTextSelection::isEmpty() const
{
    return std::all_of(pages.cbegin(), pages.cend(), [](const PdfPageSelection& p) { return p.text.isEmpty(); });
}

QString PdfTextSelection::text() const
{
    QStringList parts;
    for (const PdfPageSelection& page : pages)
        if (!page.text.isEmpty())
            parts << page.text;
    return parts.join(QLatin1Char('\n'));
}

PdfTextSelector::PdfTextSelector(QPdfDocument* document)
    : m_document(document)
{
}

void PdfTextSelector::setDocument(QPdfDocument* document)
{
    m_document = document;
    m_pages.clear();
}

const PdfTextSelector::PageText& PdfTextSelector::pageText(int page)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        const QPdfSelection all = m_document->getAllText(page);
        PageText text{all.text(), all.bounds(), {}};
        for (const QPolygonF& polygon : text.bounds)
            text.runs << polygon.boundingRect();
        it = m_pages.insert(page, text);
    }
    return *it;
}

PdfTextSelector::Location PdfTextSelector::locate(const PageText& text, QPointF point)
{
    const auto& runs = text.runs;
    const qsizetype count = runs.size();
    Location at;

    // On a line: the run of that line nearest to the point, the point moved inside it.
    qsizetype best = -1;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF& run = runs[i];
        if (point.y() < run.top() - kLineSlack || point.y() > run.bottom() + kLineSlack)
            continue;
        const qreal distance = std::max({run.left() - point.x(), point.x() - run.right(), qreal(0)});
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        const QRectF& run = runs[best];
        const qreal lo = run.left() + kInside;
        const qreal hi = std::max(lo, run.right() - kInside);
        const QPointF onText(std::clamp(point.x(), lo, hi), run.center().y());
        at.order = at.startOrder = at.endOrder = qreal(best);
        at.x = onText.x();
        at.start = at.end = onText;
        return at;
    }

    // Between lines, or above or below all of them: after the previous line and before the next.
    qsizetype next = count;
    for (qsizetype i = 0; i < count; ++i) {
        if (runs[i].top() > point.y()) {
            next = i;
            break;
        }
    }
    at.order = qreal(next) - 0.5;
    at.x = 0;
    if (next < count) {
        at.start = startOf(runs[next]);
        at.startOrder = qreal(next);
    }
    if (next > 0) {
        at.end = endOf(runs[next - 1]);
        at.endOrder = qreal(next - 1);
    }
    return at;
}

PdfPageSelection PdfTextSelector::selectOnPage(int page, QPointF start, QPointF end)
{
    const QPdfSelection selection = m_document->getSelection(page, start, end);
    return {page, selection.text(), selection.bounds()};
}

PdfTextSelection PdfTextSelector::select(PdfPagePoint a, PdfPagePoint b)
{
    PdfTextSelection result;
    if (!m_document || m_document->status() != QPdfDocument::Status::Ready)
        return result;
    const int pageCount = m_document->pageCount();
    if (a.page < 0 || b.page < 0 || a.page >= pageCount || b.page >= pageCount)
        return result;

    if (a.page == b.page) {
        const PageText& text = pageText(a.page);
        Location la = locate(text, a.point);
        Location lb = locate(text, b.point);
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
    if (const PageText& text = pageText(a.page); !text.runs.isEmpty()) {
        const Location at = locate(text, a.point);
        if (at.start)
            result.pages << selectOnPage(a.page, *at.start, endOf(text.runs.last()));
    }
    for (int page = a.page + 1; page < b.page; ++page) {
        const PageText& text = pageText(page);
        if (!text.text.isEmpty())
            result.pages << PdfPageSelection{page, text.text, text.bounds};
    }
    if (const PageText& text = pageText(b.page); !text.runs.isEmpty()) {
        const Location at = locate(text, b.point);
        if (at.end)
            result.pages << selectOnPage(b.page, startOf(text.runs.first()), *at.end);
    }
    return result;
}

} // namespace lorevane
