// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_search.h"

#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_text_selector.h"

#include <QElapsedTimer>
#include <QPolygonF>

#include <algorithm>

namespace lorevane {

namespace {

// Engine time of one search task: a visible page's render waits at most about this long behind it. At least one
// page is searched per task.
constexpr qint64 kSliceNs = 8'000'000;

struct SliceResult {
    int searched = 0;
    QList<PdfSearchMatch> found;
};

// Runs on the engine's worker: each page's text layer, searched.
SliceResult searchPages(ReaderDocument* document, const QString& query, int from, int pages, int budget)
{
    SliceResult result;
    // A slice stops at the book's end, so that its matches are in page order.
    pages = std::min(pages, document->pageCount() - from);
    QElapsedTimer clock;
    clock.start();
    while (result.searched < pages && result.found.size() < budget) {
        const int page = from + result.searched;
        ++result.searched;
        for (const QList<QRectF>& boxes : document->text(page).find(query)) {
            QList<QPolygonF> outlines;
            for (const QRectF& box : boxes)
                outlines << QPolygonF(box);
            result.found.append({page, PdfTextSelector::joinIntoLines(outlines)});
        }
        if (clock.nsecsElapsed() >= kSliceNs)
            break;
    }
    return result;
}

} // namespace

PdfSearch::PdfSearch(PdfReaderView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    // A new document drops the tasks under way; a search in progress starts over on it.
    connect(view, &PdfReaderView::documentChanged, this, [this] {
        if (!m_query.isEmpty())
            restart();
    });
}

PdfSearch::~PdfSearch()
{
    if (m_view) {
        m_view->cancelEngineTasks(this);
        m_view->setSearchHighlights(nullptr, -1);
    }
}

void PdfSearch::setQuery(const QString& query)
{
    const QString text = query.trimmed();
    if (text == m_query)
        return;
    m_query = text;
    restart();
}

void PdfSearch::restart()
{
    ++m_round;
    if (!m_view)
        return;
    m_view->cancelEngineTasks(this);
    m_matches.clear();
    m_current = -1;
    m_pageCount = m_view->document() ? m_view->pageLayout().pageCount() : 0;
    m_nextPage = std::max(0, m_view->centrePage());
    m_pagesLeft = m_query.isEmpty() ? 0 : m_pageCount;
    showHighlights();
    Q_EMIT matchesChanged();
    Q_EMIT currentChanged(m_current);
    if (m_pagesLeft > 0)
        searchMore(m_round);
}

void PdfSearch::searchMore(quint64 round)
{
    const QString query = m_query;
    const int from = m_nextPage;
    const int pages = m_pagesLeft;
    const int budget = kMaxMatches - int(m_matches.size());
    QPointer<PdfSearch> self(this);
    m_view->queueEngineTask(this, [=](ReaderDocument* document) -> std::function<void()> {
        SliceResult slice = searchPages(document, query, from, pages, budget);
        return [self, round, slice = std::move(slice)]() mutable {
            if (self)
                self->addMatches(round, slice.searched, std::move(slice.found));
        };
    });
}

void PdfSearch::addMatches(quint64 round, int searched, QList<PdfSearchMatch> found)
{
    if (round != m_round)
        return;
    m_nextPage = (m_nextPage + searched) % std::max(1, m_pageCount);
    m_pagesLeft -= searched;
    qsizetype index = -1;
    if (!found.isEmpty()) {
        // A slice covers consecutive pages, so its matches go in as one block.
        const auto at =
            std::upper_bound(m_matches.begin(), m_matches.end(), found.first().page,
                             [](int page, const PdfSearchMatch& match) { return page < match.page; });
        index = at - m_matches.begin();
        const qsizetype added = found.size();
        m_matches.insert(index, added, PdfSearchMatch{});
        std::move(found.begin(), found.end(), m_matches.begin() + index);
        if (m_current >= index)
            m_current += int(added);
    }
    if (isCapped())
        m_pagesLeft = 0;
    // The first match found is where the reader was heading: shown at once.
    if (m_current < 0 && index >= 0) {
        setCurrent(int(index));
    } else {
        showHighlights();
    }
    Q_EMIT matchesChanged();
    if (m_pagesLeft > 0 && m_view)
        searchMore(m_round);
}

void PdfSearch::next()
{
    if (!m_matches.isEmpty())
        setCurrent(m_current < 0 ? 0 : int((m_current + 1) % m_matches.size()));
}

void PdfSearch::previous()
{
    if (!m_matches.isEmpty())
        setCurrent(m_current <= 0 ? int(m_matches.size() - 1) : m_current - 1);
}

void PdfSearch::setCurrent(int index)
{
    m_current = index;
    showHighlights();
    if (index >= 0 && m_view) {
        const PdfSearchMatch& match = m_matches[index];
        QRectF area;
        for (const QRectF& line : match.lines)
            area = area.united(line);
        m_view->revealPageRect(match.page, area);
    }
    Q_EMIT currentChanged(index);
}

void PdfSearch::showHighlights()
{
    if (m_view)
        m_view->setSearchHighlights(m_matches.isEmpty() ? nullptr : &m_matches, m_current);
}

} // namespace lorevane
