// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/open_book.h"

#include "app/reader/pdf_search.h"

#include <QIODevice>
#include <QPolygonF>

namespace lorevane {

// The two plain QObjects serve as task owners, which keeps link and outline tasks apart in the
// queue. The search gets a function rather than a number, so it sees the centre page as it is when
// it asks.
OpenBook::OpenBook(std::shared_ptr<ReaderEngine> engine, QObject* parent)
    : QObject(parent)
    , m_jobs(new ReaderJobs(std::move(engine), this))
    , m_linkTasks(new QObject(this))
    , m_outlineTask(new QObject(this))
    , m_search(new PdfSearch(
          m_jobs, [this] { return m_centrePage; }, this))
{
    // The flag is set before the signals go out, so a slot that calls hasDocumentError() gets the
    // answer for this load.
    connect(m_jobs, &ReaderJobs::opened, this, [this](const ReaderJobs::Opened& opened) {
        m_openFailed = false;
        documentStatusChanged(opened);
    });
    connect(m_jobs, &ReaderJobs::openFailed, this, [this] {
        m_openFailed = true;
        documentStatusChanged();
    });
}

// The queue goes with the book: it waits only for a job on a document the caller owns.
OpenBook::~OpenBook() = default;

int OpenBook::pageCount() const { return document() ? document()->pageCount() : 0; }

void OpenBook::setDocument(ReaderDocument* document)
{
    // The queue changes document first: documentStatusChanged() starts reading the outline of
    // whatever document() then returns.
    m_jobs->setDocument(document);
    m_openFailed = false;
    documentStatusChanged();
}

void OpenBook::open(std::shared_ptr<QIODevice> device, ReaderJobs::Opening opening)
{
    if (!m_jobs->open(std::move(device), opening)) {
        m_openFailed = true;
        documentStatusChanged();
    }
}

void OpenBook::documentStatusChanged(const ReaderJobs::Opened& loaded)
{
    // All state of the last document is cleared before the first signal, so no slot sees old links
    // or selection with a new document. Selection and spoken sentence send no signal of their own
    // here; documentChanged covers them.
    m_links.clear();
    // The result of a batch under way is dropped with its document, so the function that clears
    // this flag would not run. Left set, it would make readLinks() return early from then on.
    m_readingLinks = false;
    m_selection = {};
    m_spokenPage = -1;
    m_spokenLines.clear();
    // No place yet: the first the view gives for this document counts as a move, whatever it is.
    m_position = {-1, 0, 0};
    const bool hadOutline = !m_outline.isEmpty();
    m_outline = {};
    Q_EMIT documentLoaded(loaded);
    if (hadOutline)
        Q_EMIT outlineChanged();
    readOutline();
    m_search->documentChanged();
    Q_EMIT documentChanged();
}

void OpenBook::setCentrePage(int page)
{
    if (page == m_centrePage)
        return;
    m_centrePage = page;
    Q_EMIT centrePageChanged(page);
}

// A page read and found without links has an empty list, which differs from nullopt and keeps
// readLinks() from asking again.
std::optional<QList<PdfLink>> OpenBook::pageLinks(int page) const
{
    const auto it = m_links.constFind(page);
    return it != m_links.cend() ? std::optional(*it) : std::nullopt;
}

void OpenBook::readLinks(const QList<int>& pages)
{
    if (m_readingLinks || !document())
        return;
    // With page 4 already stored, a call for 3, 4 and 5 reads 3 and 5.
    QList<int> unread;
    for (int page : pages)
        if (!m_links.contains(page))
            unread << page;
    if (unread.isEmpty())
        return;
    m_readingLinks = true;
    // The outer function runs on the worker and touches only its captured list and the document;
    // m_links is changed in the returned function, on this object's thread.
    queueTask(m_linkTasks, [this, unread](ReaderDocument* document) -> std::function<void()> {
        QList<std::pair<int, QList<PdfLink>>> found;
        for (int page : unread)
            found.append({page, document->links(page)});
        return [this, found = std::move(found)] {
            // Cleared before linksRead, so a slot can ask for the next batch at once.
            m_readingLinks = false;
            for (const auto& [page, links] : found)
                m_links.insert(page, links);
            Q_EMIT linksRead();
        };
    });
}

void OpenBook::readOutline()
{
    if (!document())
        return;
    queueTask(m_outlineTask, [this](ReaderDocument* document) -> std::function<void()> {
        PdfOutline outline = document->outline();
        // mutable lets the captured outline be moved out instead of copied, so this function is
        // good for one run.
        return [this, outline = std::move(outline)]() mutable {
            m_outline = std::move(outline);
            Q_EMIT outlineChanged();
        };
    });
}

void OpenBook::setSelection(PdfTextSelection selection)
{
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

void OpenBook::setSpokenSentence(int page, const QList<QRectF>& boxes)
{
    QList<QPolygonF> outlines;
    for (const QRectF& box : boxes)
        outlines << QPolygonF(box);
    // Without boxes there is no sentence, whatever page is given: an empty list is how the
    // highlight is cleared.
    m_spokenPage = boxes.isEmpty() ? -1 : page;
    m_spokenLines = m_spokenPage < 0 ? QList<QRectF>() : PdfTextSelector::joinIntoLines(outlines);
    Q_EMIT spokenSentenceChanged();
}

void OpenBook::setPosition(const ReadingPosition& position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void OpenBook::setNightMode(bool on)
{
    if (on == m_nightMode)
        return;
    m_nightMode = on;
    Q_EMIT nightModeChanged(on);
}

} // namespace lorevane
