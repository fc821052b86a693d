#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointF>
#include <QString>

class QPdfDocument;

namespace lorevane {

// One entry of a book's outline (its table of contents).
struct PdfOutlineEntry {
    QString title;
    int page = -1;    // where it goes; -1 when the book names no page for it
    QPointF location; // on that page, in points from its top left
    int parent = -1;  // index of the parent entry, -1 at the top level
    int row = 0;      // among its parent's children
    QList<int> children;
};

// A book's outline as plain values, read once on the engine's worker and then used on the UI thread without the
// engine. The entries are flat, in reading order (each entry before its children, children before the next
// sibling), so that thousands of them cost no per-item objects.
struct LOREVANE_APP_EXPORT PdfOutline {
    QList<PdfOutlineEntry> entries;
    QList<int> topLevel;

    bool isEmpty() const { return entries.isEmpty(); }
    // The entry a reader on `page` is in: the one with the greatest page not after it (the last of those in
    // reading order, which is the deepest); -1 before the first entry's page.
    int entryForPage(int page) const;

    // Reads the outline through the engine; call it only where the document may use the engine (the reader
    // view's worker).
    static PdfOutline read(QPdfDocument* document);
};

} // namespace lorevane
