// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "reader_engine/reader_engine.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>

namespace lorevane {

// A position on a page, in PDF points from the page's top left.
struct PdfPagePoint {
    int page = -1;
    QPointF point;
};

// The selected text of one page, in that page's points: the boxes of the words (or parts of words) it covers, and
// the same joined into one rectangle per line, which is what gets highlighted.
struct PdfPageSelection {
    int page = -1;
    QString text;
    QList<QPolygonF> bounds;
    QList<QRectF> lines;
};

struct LOREVANE_APP_EXPORT PdfTextSelection {
    QList<PdfPageSelection> pages;

    bool isEmpty() const;
    // The pages' texts in order, one line break between pages.
    QString text() const;
};

// Text selection over a document, computed apart from any painting. A page's text layer answers "the text
// between two points of one page" (PageText::between) best for points on a character; this class turns two
// arbitrary drag positions, possibly on different pages, into such requests: positions are put in reading
// order, moved onto the nearest line of text, and every page between them is taken whole.
class LOREVANE_APP_EXPORT PdfTextSelector {
public:
    explicit PdfTextSelector(ReaderDocument* document = nullptr);

    // Character outlines in reading order joined into lines: consecutive outlines that share most of their
    // height belong to one line.
    static QList<QRectF> joinIntoLines(const QList<QPolygonF>& outlines);

    // The document's pages' text is asked for on the calling thread, once per page.
    void setDocument(ReaderDocument* document);
    // The text from one position to the other, whichever comes first. A position beside a line counts from
    // that line's start or end; one between lines starts at the next line or ends at the previous one.
    PdfTextSelection select(PdfPagePoint a, PdfPagePoint b);

private:
    struct PageLayer {
        PageText words;
        QString text;
        QList<QPolygonF> bounds;
        QList<QRectF> lines; // in the document's character order
    };
    // Where a position falls in a page's text: its place in reading order, and the points to ask for when the
    // selection starts or ends there (none when no text lies on that side of it).
    struct Location {
        qreal order = 0;
        qreal x = 0;
        std::optional<QPointF> start;
        qreal startOrder = 0;
        std::optional<QPointF> end;
        qreal endOrder = 0;
    };

    const PageLayer& pageText(int page);
    static Location locate(const PageLayer& text, QPointF point);
    PdfPageSelection selectOnPage(int page, QPointF start, QPointF end);

    ReaderDocument* m_document = nullptr;
    QHash<int, PageLayer> m_pages;
};

} // namespace lorevane
