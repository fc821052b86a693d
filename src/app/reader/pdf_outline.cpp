#include "app/reader/pdf_outline.h"

#include <QPdfBookmarkModel>
#include <QPdfDocument>

namespace lorevane {

namespace {
// Deeper entries are kept at this depth: a damaged outline nested without end must not exhaust the stack.
constexpr int kMaxDepth = 32;
} // namespace

int PdfOutline::entryForPage(int page) const
{
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const int at = entries[i].page;
        if (at >= 0 && at <= page && (found < 0 || at >= entries[found].page))
            found = i;
    }
    return found;
}

PdfOutline PdfOutline::read(QPdfDocument* document)
{
    PdfOutline outline;
    if (!document || document->status() != QPdfDocument::Status::Ready)
        return outline;
    // The model reads the whole outline while setDocument runs, the document being ready already.
    QPdfBookmarkModel model;
    model.setDocument(document);
    const auto walk = [&](auto& self, const QModelIndex& parent, int parentEntry, int depth) -> void {
        const int rows = model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            PdfOutlineEntry entry;
            // Titles may carry line breaks; a list shows them on one line.
            entry.title = model.data(index, int(QPdfBookmarkModel::Role::Title)).toString().simplified();
            entry.page = model.data(index, int(QPdfBookmarkModel::Role::Page)).toInt();
            if (entry.page < 0 || entry.page >= document->pageCount())
                entry.page = -1;
            entry.location = model.data(index, int(QPdfBookmarkModel::Role::Location)).toPointF();
            entry.parent = parentEntry;
            QList<int>& siblings = parentEntry < 0 ? outline.topLevel : outline.entries[parentEntry].children;
            entry.row = int(siblings.size());
            const int at = int(outline.entries.size());
            siblings << at;
            outline.entries << std::move(entry);
            if (depth < kMaxDepth)
                self(self, index, at, depth + 1);
            else
                self(self, index, parentEntry, depth);
        }
    };
    walk(walk, QModelIndex(), -1, 0);
    return outline;
}

} // namespace lorevane
