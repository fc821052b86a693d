// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

namespace lorevane {

// One entry of a book's outline (its table of contents).
struct PdfOutlineEntry {
    QString title;
    int page = -1;   // where it goes; -1 when the book names no page for it
    qreal top = -1;  // how far down that page, from 0 (its top) to 1; -1 when the book does not say
    int parent = -1; // index of the parent entry, -1 at the top level
    int row = 0;     // among its parent's children
    QList<int> children;
};

// A book's outline as plain values, read once on the engine's worker (ReaderDocument::outline) and then used on
// the UI thread without the engine. The entries are flat, in reading order (each entry before its children,
// children before the next sibling), so that thousands of them cost no per-item objects.
struct PdfOutline {
    QList<PdfOutlineEntry> entries;
    QList<int> topLevel;

    bool isEmpty() const { return entries.isEmpty(); }
    // The entry a reader on `page` is in: the one with the greatest page not after it (the last of those in
    // reading order, which is the deepest); -1 before the first entry's page.
    int entryForPage(int page) const;

    // At most this many entries, kMaxDepth deep: a hostile outline must not exhaust memory or the stack.
    static constexpr int kMaxEntries = 50000;
    static constexpr int kMaxDepth = 32;
};

} // namespace lorevane
