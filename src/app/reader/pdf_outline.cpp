/*
 * Reads a PDF's table of contents through Poppler into a flat list of entries that refer to each
 * other by index, and finds the entry that covers a given page. The read walks Poppler's item tree
 * depth first, so a parent is stored before its children and the stored indexes all point into the
 * same list. The page lookup works on that finished list alone and needs no document.
 */
#include "app/reader/pdf_outline.h"

#include <QIODevice>

#include <poppler-qt6.h>

#include <algorithm>
#include <mutex>

namespace lorevane {

int PdfOutline::entryForPage(int page) const
{
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const int at = entries[i].page;
        // The whole list is scanned because outline pages need not ascend, and >= lets the later
        // entry win a tie: with pages 0, 4, 4, 9 and page 6 the result is index 2.
        if (at >= 0 && at <= page && (found < 0 || at >= entries[found].page))
            found = i;
    }
    return found;
}

PdfOutline PdfOutline::read(QIODevice* device, int pageCount)
{
    PdfOutline outline;
    if (!device || pageCount <= 0)
        return outline;
    // Poppler reports damaged files on stderr by default; what a book holds stays out of the log.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, {}); });
    device->seek(0);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(device);
    if (!document || document->isLocked())
        return outline;
    // A lambda cannot name itself, so it is handed to itself as `self` to recurse.
    const auto walk = [&](auto& self, const QVector<Poppler::OutlineItem>& items, int parentEntry,
                          int depth) -> void {
        for (const Poppler::OutlineItem& item : items) {
            if (outline.entries.size() >= kMaxEntries)
                return;
            PdfOutlineEntry entry;
            // Titles may carry line breaks; a list shows them on one line.
            entry.title = item.name().simplified();
            if (const auto destination = item.destination()) {
                const int page = destination->pageNumber() - 1; // counted from 1
                // An entry whose target lies outside the book stays in the list without a page, so
                // its children keep their parent.
                if (page >= 0 && page < pageCount) {
                    entry.page = page;
                    if (destination->isChangeTop())
                        entry.top = std::clamp(destination->top(), 0.0, 1.0);
                }
            }
            entry.parent = parentEntry;
            // This reference may point into entries, so it must be finished with before the append
            // below, which can move the list's storage.
            QList<int>& siblings = parentEntry < 0 ? outline.topLevel : outline.entries[parentEntry].children;
            entry.row = int(siblings.size());
            const int at = int(outline.entries.size());
            siblings << at;
            outline.entries << std::move(entry);
            if (depth + 1 < kMaxDepth && item.hasChildren())
                self(self, item.children(), at, depth + 1);
        }
    };
    walk(walk, document->outline(), -1, 0);
    return outline;
}

} // namespace lorevane
