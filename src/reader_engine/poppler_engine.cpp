// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reader_engine/poppler_engine.h"

#include "core/errors.h"
#include "core/store/book_cipher.h"

#include <QFile>
#include <QIODevice>
#include <QThreadPool>

#include <poppler-link.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace lorevane {

namespace {

// Poppler reports damaged files on stderr by default; what a book holds stays out of the log.
void quietPoppler()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, {}); });
}

// Poppler asks this between parts of a page; the closure carries the caller's flag.
bool renderCancelled(const QVariant& closure)
{
    const auto* flag = reinterpret_cast<const std::atomic_bool*>(closure.value<quintptr>());
    return flag && flag->load(std::memory_order_relaxed);
}

class PopplerReaderDocument : public ReaderDocument {
public:
    explicit PopplerReaderDocument(std::unique_ptr<Poppler::Document> document)
        : m_document(std::move(document))
    {
        m_document->setRenderHint(Poppler::Document::Antialiasing);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing);
        m_pageCount = m_document->numPages();
        m_title = m_document->title();
    }

    QSizeF readPageSize(int page) override
    {
        const std::unique_ptr<Poppler::Page> at = pageAt(page);
        return at ? at->pageSizeF() : QSizeF();
    }

    QImage renderRegion(const RenderRequest& request, const std::atomic_bool* cancelled) override
    {
        if (cancelled && cancelled->load())
            return {};
        const std::unique_ptr<Poppler::Page> page = pageAt(request.page);
        const QSizeF points = page ? page->pageSizeF() : QSizeF();
        const QRect whole(QPoint(0, 0), request.imageSize);
        const QRect region = request.region.isEmpty() ? whole : request.region.intersected(whole);
        if (points.isEmpty() || region.isEmpty())
            return {};
        m_document->setRenderHint(Poppler::Document::HideAnnotations, !request.annotations);
        // The region is always given, so that the whole page comes out exactly imageSize large.
        QImage image =
            page->renderToImage(72.0 * request.imageSize.width() / points.width(),
                                72.0 * request.imageSize.height() / points.height(), region.x(), region.y(),
                                region.width(), region.height(), Poppler::Page::Rotate0, nullptr, nullptr,
                                renderCancelled, QVariant::fromValue(reinterpret_cast<quintptr>(cancelled)));
        if (cancelled && cancelled->load())
            return {};
        // Splash gives opaque RGB32 (0xffRRGGBB), bit for bit the premultiplied ARGB32 of the same pixels: a
        // new name rather than a copy of the page.
        if (image.format() == QImage::Format_RGB32)
            image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        else if (!image.isNull())
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }

    PageText readText(int page) override
    {
        PageText result;
        const std::unique_ptr<Poppler::Page> at = pageAt(page);
        if (!at)
            return result;
        for (const std::unique_ptr<Poppler::TextBox>& box : at->textList()) {
            TextWord word;
            word.text = box->text();
            word.box = box->boundingBox();
            // One box per Poppler character: kept only when they are as many as the text's QChars (a character
            // outside the BMP takes two).
            const qsizetype length = word.text.size();
            if (box->charBoundingBox(int(length)).isNull()) {
                for (qsizetype i = 0; i < length; ++i)
                    word.characters << box->charBoundingBox(int(i));
                if (std::any_of(word.characters.cbegin(), word.characters.cend(),
                                [](const QRectF& r) { return r.isNull(); }))
                    word.characters.clear();
            }
            word.lineEnd = box->nextWord() == nullptr;
            word.spaceAfter = !word.lineEnd && box->hasSpaceAfter();
            result.words << std::move(word);
        }
        return result;
    }

    QList<PdfLink> readLinks(int page) override
    {
        QList<PdfLink> result;
        const std::unique_ptr<Poppler::Page> at = pageAt(page);
        if (!at)
            return result;
        const QSizeF size = at->pageSizeF();
        for (const std::unique_ptr<Poppler::Link>& link : at->links()) {
            const QRectF area = link->linkArea().normalized();
            PdfLink out;
            out.area = QRectF(area.x() * size.width(), area.y() * size.height(), area.width() * size.width(),
                              area.height() * size.height());
            if (!out.area.isValid())
                continue;
            if (link->linkType() == Poppler::Link::Goto) {
                const auto* go = static_cast<const Poppler::LinkGoto*>(link.get());
                if (go->isExternal())
                    continue; // another file: nothing the reader can open
                const Poppler::LinkDestination target = go->destination();
                out.page = target.pageNumber() - 1; // counted from 1; 0 for a name the book does not define
                if (out.page < 0 || out.page >= m_pageCount)
                    continue;
                const QSizeF targetSize = out.page == page ? size : readPageSize(out.page);
                out.location = QPointF(target.isChangeLeft() ? target.left() * targetSize.width() : 0,
                                       target.isChangeTop() ? target.top() * targetSize.height() : 0);
            } else if (link->linkType() == Poppler::Link::Browse) {
                out.url = static_cast<const Poppler::LinkBrowse*>(link.get())->url();
                if (out.url.isEmpty())
                    continue;
            } else {
                continue;
            }
            result << out;
        }
        return result;
    }

    PdfOutline readOutline(int maxEntries, int maxDepth) override
    {
        PdfOutline outline;
        const auto walk = [&](auto& self, const QVector<Poppler::OutlineItem>& items, int parentEntry,
                              int depth) -> void {
            for (const Poppler::OutlineItem& item : items) {
                if (outline.entries.size() >= maxEntries)
                    return;
                PdfOutlineEntry entry;
                // Titles may carry line breaks; a list shows them on one line.
                entry.title = item.name().simplified();
                if (const auto destination = item.destination()) {
                    const int page = destination->pageNumber() - 1; // counted from 1
                    if (page >= 0 && page < m_pageCount) {
                        entry.page = page;
                        if (destination->isChangeTop())
                            entry.top = std::clamp(destination->top(), 0.0, 1.0);
                    }
                }
                entry.parent = parentEntry;
                QList<int>& siblings =
                    parentEntry < 0 ? outline.topLevel : outline.entries[parentEntry].children;
                entry.row = int(siblings.size());
                const int at = int(outline.entries.size());
                siblings << at;
                outline.entries << std::move(entry);
                if (depth + 1 < maxDepth && item.hasChildren())
                    self(self, item.children(), at, depth + 1);
            }
        };
        walk(walk, m_document->outline(), -1, 0);
        return outline;
    }

private:
    std::unique_ptr<Poppler::Page> pageAt(int page) const
    {
        if (page < 0 || page >= m_pageCount)
            return nullptr;
        return m_document->page(page);
    }

    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace

QString PopplerEngine::name() const { return QStringLiteral("poppler"); }

std::unique_ptr<ReaderDocument> PopplerEngine::open(QIODevice* device)
{
    if (!device)
        return nullptr;
    quietPoppler();
    device->seek(0);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(device);
    if (!document || document->isLocked() || document->numPages() <= 0)
        return nullptr;
    return std::make_unique<PopplerReaderDocument>(std::move(document));
}

namespace {
Poppler::Document* g_keeper = nullptr;
} // namespace

void PopplerEngine::warmUp()
{
    static std::once_flag once;
    std::call_once(once, [this] {
        quietPoppler();
        // Never closed: while one document lives, Poppler keeps its global state (character maps, font lists)
        // from one book to the next. Held by a global, so that leak checkers see it kept on purpose.
        // A letter page with a line of text in a font it does not embed, so that drawing it starts the font
        // engine and fontconfig as a book's page would.
        QFile warmUp(QStringLiteral(":/reader/warm_up.pdf"));
        if (!warmUp.open(QIODevice::ReadOnly))
            return;
        g_keeper = Poppler::Document::loadFromData(warmUp.readAll()).release();
        Poppler::Document* keeper = g_keeper;
        if (!keeper)
            return;
        // The memory a first page takes (the page's image, a copy of the book's cross-reference table, the
        // parser's buffers), touched once here so that the book's first page finds it in place. A book asked
        // for meanwhile stops it: what is left costs the book less than waiting for all of it.
        constexpr size_t kFirstPageBytes = 16 * 1024 * 1024;
        if (char* volatile scratch = static_cast<char*>(std::malloc(kFirstPageBytes))) {
            for (size_t at = 0; at < kFirstPageBytes && !isWanted(); at += 4096)
                scratch[at] = 0;
            std::free(scratch);
        }
        if (isWanted())
            return;
        keeper->setRenderHint(Poppler::Document::Antialiasing);
        keeper->setRenderHint(Poppler::Document::TextAntialiasing);
        if (const std::unique_ptr<Poppler::Page> page = keeper->page(0))
            page->renderToImage(96, 96); // a letter page at the viewer's zoom 1
    });
}

std::shared_ptr<ReaderEngine> startReaderEngine()
{
    auto engine = std::make_shared<PopplerEngine>();
    engine->threads().start([engine] {
        // A book reaches the engine through its cipher, which is the first thing opening one needs.
        try {
            store::warmUpBookCipher();
        } catch (const Error&) {
            // Opening the book then meets the same fault and says so.
        }
        engine->warmUp();
    });
    return engine;
}

} // namespace lorevane
