// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "reader_engine/reader_jobs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

namespace lorevane {

// One place the searched text was found: its page and the lines it covers there, in page points.
struct PdfSearchMatch {
    int page = -1;
    QList<QRectF> lines;
};

// Finds a text in an open book (OpenBook holds one), a few pages per engine task on the book's queue so that
// renders still come first and the UI thread never waits for the engine. The search starts at the page the reader is on and wraps around; matches are kept
// in page order (the view draws them), and the first one found becomes the current one at once (the view shows
// it). Case is ignored.
class LOREVANE_APP_EXPORT PdfSearch : public QObject {
    Q_OBJECT
public:
    // More would only cost memory: no reader steps through them one by one.
    static constexpr int kMaxMatches = 10000;

    // jobs: the book's queue, whose document is searched; startPage: the page the reader is on.
    PdfSearch(ReaderJobs* jobs, std::function<int()> startPage, QObject* parent = nullptr);
    ~PdfSearch() override;

    // Starts over for this text (surrounding spaces ignored); an empty one ends the search and its highlights.
    void setQuery(const QString& query);
    QString query() const { return m_query; }
    const QList<PdfSearchMatch>& matches() const { return m_matches; }
    // Index into matches(), -1 while there is none.
    int currentIndex() const { return m_current; }
    // Every page has been searched, or kMaxMatches were found.
    bool isFinished() const { return m_pagesLeft == 0; }
    bool isCapped() const { return m_matches.size() >= kMaxMatches; }

    // The next or previous match in page order, wrapping around; it becomes the current one.
    void next();
    void previous();
    // The queue's document changed, and its tasks were dropped: a search in progress starts over on it.
    void documentChanged();

Q_SIGNALS:
    // Matches were found, or the search ended or started over.
    void matchesChanged();
    // Another match (index into matches()) is the current one, to be shown; -1 for none.
    void currentChanged(int index);

private:
    void restart();
    void searchMore(quint64 round);
    void addMatches(quint64 round, int searched, QList<PdfSearchMatch> found);
    void setCurrent(int index);

    // Gone first when the book that holds both goes.
    QPointer<ReaderJobs> m_jobs;
    std::function<int()> m_startPage;
    QString m_query;
    QList<PdfSearchMatch> m_matches;
    int m_current = -1;
    int m_pageCount = 0;
    int m_nextPage = 0;  // the next page to search, in search order
    int m_pagesLeft = 0; // pages not searched yet
    quint64 m_round = 0; // bumped at each start: results of an earlier round are dropped
};

} // namespace lorevane
