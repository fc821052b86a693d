// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_search.h"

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

PdfSearch::PdfSearch(ReaderJobs* jobs, std::function<int()> startPage, QObject* parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_startPage(std::move(startPage))
{
}

PdfSearch::~PdfSearch()
{
    if (m_jobs)
        m_jobs->cancelTasks(this);
}

void PdfSearch::documentChanged()
{
    if (!m_query.isEmpty())
        restart();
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
    if (!m_jobs)
        return;
    m_jobs->cancelTasks(this);
    m_matches.clear();
    m_current = -1;
    m_pageCount = m_jobs->document() ? m_jobs->document()->pageCount() : 0;
    m_nextPage = std::max(0, m_startPage());
    m_pagesLeft = m_query.isEmpty() ? 0 : m_pageCount;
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
    m_jobs->queueTask(this, [=](ReaderDocument* document) -> std::function<void()> {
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
    if (m_current < 0 && index >= 0)
        setCurrent(int(index));
    Q_EMIT matchesChanged();
    if (m_pagesLeft > 0 && m_jobs)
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
    Q_EMIT currentChanged(index);
}

} // namespace lorevane
