// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

namespace lorevane {

class PdfReaderView;

// One place the searched text was found: its page and the lines it covers there, in page points.
struct PdfSearchMatch {
    int page = -1;
    QList<QRectF> lines;
};

// Finds a text in the document a reader view shows, a few pages per engine task so that renders still come
// first and the UI thread never waits for the engine. The search starts at the page the reader is on and wraps
// around; matches are kept in page order and shown on the view, and the first one found becomes the current one
// at once. Case is ignored.
class LOREVANE_APP_EXPORT PdfSearch : public QObject {
    Q_OBJECT
public:
    // More would only cost memory: no reader steps through them one by one.
    static constexpr int kMaxMatches = 10000;

    // Not a child of the view: the view's members are gone by the time it deletes its children.
    explicit PdfSearch(PdfReaderView* view, QObject* parent = nullptr);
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

    // The next or previous match in page order, wrapping around; the view shows it.
    void next();
    void previous();

Q_SIGNALS:
    // Matches were found, or the search ended or started over.
    void matchesChanged();
    void currentChanged(int index);

private:
    void restart();
    void searchMore(quint64 round);
    void addMatches(quint64 round, int searched, QList<PdfSearchMatch> found);
    void setCurrent(int index);
    void showHighlights();

    QPointer<PdfReaderView> m_view;
    QString m_query;
    QList<PdfSearchMatch> m_matches;
    int m_current = -1;
    int m_pageCount = 0;
    int m_nextPage = 0;  // the next page to search, in search order
    int m_pagesLeft = 0; // pages not searched yet
    quint64 m_round = 0; // bumped at each start: results of an earlier round are dropped
};

} // namespace lorevane
