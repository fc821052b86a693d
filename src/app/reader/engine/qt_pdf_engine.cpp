/*
 * Reads PDF files through QPdfDocument and hands their pages, text and outline over in the
 * reader's own types. The engine loads the device and wraps the result only when it is ready, so
 * the wrapper works on a loaded document throughout. The page count taken at construction bounds
 * the page numbers the read methods accept: one out of range gives an empty result, not an error.
 * Text is built from one string per page, and the outline is flattened from Qt's tree model into a
 * list linked by indexes.
 */
#include "app/reader/engine/qt_pdf_engine.h"

#include <QIODevice>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>

#include <algorithm>

namespace lorevane {

namespace {

class QtPdfReaderDocument : public ReaderDocument {
public:
    explicit QtPdfReaderDocument(std::unique_ptr<QPdfDocument> document)
        : m_document(std::move(document))
    {
        m_pageCount = m_document->pageCount();
        m_title = m_document->metaData(QPdfDocument::MetaDataField::Title).toString();
    }

    // In points, which is also the height readOutline divides by. A page out of range gives a
    // default QSizeF, which is invalid rather than zero.
    QSizeF readPageSize(int page) override
    {
        if (page < 0 || page >= m_pageCount)
            return {};
        return m_document->pagePointSize(page);
    }

    QImage renderRegion(const RenderRequest& request, const std::atomic_bool* cancelled) override
    {
        // pdfium cannot stop a page under way: a cancelled render is dropped when it ends.
        if ((cancelled && cancelled->load()) || request.page < 0 || request.page >= m_pageCount)
            return {};
        // imageSize is the whole page in pixels, and the region lies in those same pixels. An
        // empty region means the whole page; any other is cut to the page, so the image can be
        // smaller than asked: on an 800 x 1000 page, a 200 x 200 region at (700, 900) gives 100 x
        // 100.
        const QRect whole(QPoint(0, 0), request.imageSize);
        const QRect region = request.region.isEmpty() ? whole : request.region.intersected(whole);
        if (region.isEmpty())
            return {};
        QPdfDocumentRenderOptions options;
        if (request.annotations)
            options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        if (region != whole) {
            options.setScaledSize(request.imageSize);
            // Qt 6.4 takes the clip's scale from its right and bottom edges (left + width - 1): a pixel more
            // on each makes it the requested scale.
            options.setScaledClipRect(QRect(region.topLeft(), region.size() + QSize(1, 1)));
        }
        QImage image = m_document->render(request.page, region.size(), options);
        if (cancelled && cancelled->load())
            return {};
        if (!image.isNull())
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }

    PageText readText(int page) override
    {
        PageText result;
        if (page < 0 || page >= m_pageCount)
            return result;
        const QString all = m_document->getAllText(page).text();
        // The text's indexes are the engine's character indexes; each word's box is one more request (the
        // public API has no per-character boxes).
        qsizetype at = 0;
        // Splits the text at white space. For "ab cd\r\nef", "ab" is start 0, length 2 with a
        // space after it, "cd" is start 3, length 2 and ends its line, and "ef" ends its line
        // because the text stops there.
        while (at < all.size()) {
            // Reached only for white space that opens the text: the loop after each word takes
            // what follows it.
            if (all[at].isSpace()) {
                ++at;
                continue;
            }
            const qsizetype start = at;
            while (at < all.size() && !all[at].isSpace())
                ++at;
            TextWord word;
            word.text = all.mid(start, at - start);
            word.box = m_document->getSelectionAtIndex(page, int(start), int(at - start)).boundingRectangle();
            bool lineBreak = false;
            bool space = false;
            for (; at < all.size() && all[at].isSpace(); ++at) {
                if (all[at] == QLatin1Char('\r') || all[at] == QLatin1Char('\n'))
                    lineBreak = true;
                else
                    space = true;
            }
            // A line break wins over spaces beside it, so a word never has both flags set.
            word.lineEnd = lineBreak || at == all.size();
            word.spaceAfter = space && !word.lineEnd;
            result.words << std::move(word);
        }
        return result;
    }

    // Goes with readsLinks() being false: an empty list here says nothing about whether the page
    // has links.
    QList<PdfLink> readLinks(int) override { return {}; }

    PdfOutline readOutline(int maxEntries, int maxDepth) override
    {
        PdfOutline outline;
        QPdfBookmarkModel model;
        model.setDocument(m_document.get());
        const int titleRole = int(QPdfBookmarkModel::Role::Title);
        const int pageRole = int(QPdfBookmarkModel::Role::Page);
        const int locationRole = int(QPdfBookmarkModel::Role::Location);
        // Depth first, so a parent comes before its children in entries. The lambda is passed to
        // itself because it cannot name itself; parentEntry is an index into entries, -1 at the
        // top level.
        const auto walk = [&](auto& self, const QModelIndex& parent, int parentEntry, int depth) -> void {
            const int rows = model.rowCount(parent);
            // The limit counts entries of all levels together, since the nested calls append to
            // the same list.
            for (int row = 0; row < rows && outline.entries.size() < maxEntries; ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                PdfOutlineEntry entry;
                entry.title = index.data(titleRole).toString().simplified();
                const int page = index.data(pageRole).toInt();
                if (page >= 0 && page < m_pageCount) {
                    entry.page = page;
                    const qreal height = m_document->pagePointSize(page).height();
                    const QVariant location = index.data(locationRole);
                    // Stored as a fraction of the page height: 198 on a page 792 high gives 0.25.
                    // The height test keeps the division from zero.
                    if (location.isValid() && height > 0)
                        entry.top = std::clamp(location.toPointF().y() / height, 0.0, 1.0);
                }
                entry.parent = parentEntry;
                // The reference points into entries, so it must be used before the append below,
                // which may move the list's storage. For the same reason a parent is kept as an
                // index and looked up again for each row.
                QList<int>& siblings =
                    parentEntry < 0 ? outline.topLevel : outline.entries[parentEntry].children;
                entry.row = int(siblings.size());
                const int at = int(outline.entries.size());
                siblings << at;
                outline.entries << std::move(entry);
                // With maxDepth 2, levels 0 and 1 are read; the top level is read whatever the
                // limit.
                if (depth + 1 < maxDepth)
                    self(self, index, at, depth + 1);
            }
        };
        walk(walk, QModelIndex(), -1, 0);
        return outline;
    }

private:
    std::unique_ptr<QPdfDocument> m_document;
};

} // namespace

QString QtPdfEngine::name() const { return QStringLiteral("qtpdf"); }

std::unique_ptr<ReaderDocument> QtPdfEngine::open(QIODevice* device)
{
    if (!device)
        return nullptr;
    auto document = std::make_unique<QPdfDocument>();
    // A random-access device is read where it is needed, on this thread; no signal of the document has a
    // receiver yet.
    document->load(device);
    // Checked straight after load(), so a document still loading counts as failed too. The device
    // stays the caller's and must outlive the returned document, which goes on reading from it.
    if (document->status() != QPdfDocument::Status::Ready)
        return nullptr;
    return std::make_unique<QtPdfReaderDocument>(std::move(document));
}

} // namespace lorevane
