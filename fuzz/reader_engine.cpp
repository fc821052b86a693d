// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader's engine (Poppler) with the decrypting device in front of it, as the viewer reads a book: the input
// is the book's PDF, stored as the store stores it (the text step, then AES-256-CTR under a fixed key) and read
// back through BookFileDevice. Opening, then for the first pages their size, a small render, the text and the
// links, then the outline: none may crash, and none may hand out more than the reader's limits allow.
#include "reader_engine/reader_engine.h"
#include "core/store/book_cipher.h"
#include "core/store/book_file_device.h"
#include "core/store/book_keys.h"
#include "fuzz_support.h"
#include "reader_engine/poppler_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace lorevane;
using namespace lorevane::store;

namespace {

constexpr int kPagesRead = 3;
constexpr int kRenderSide = 48; // pixels of a render's longer side: the engine's paths, not its pixels

bool isFinite(QRectF r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

void checkOutline(const PdfOutline& outline, int pageCount)
{
    FUZZ_CHECK(outline.entries.size() <= PdfOutline::kMaxEntries);
    for (qsizetype i = 0; i < outline.entries.size(); ++i) {
        const PdfOutlineEntry& entry = outline.entries[i];
        FUZZ_CHECK(entry.title.size() <= ReaderLimits::kMaxTitleLength);
        FUZZ_CHECK(entry.page >= -1 && entry.page < pageCount, QString::number(entry.page));
        FUZZ_CHECK(entry.top == -1 || (entry.top >= 0 && entry.top <= 1));
        FUZZ_CHECK(entry.parent < i, QString::number(i)); // parents come first: no loop
        const QList<int>& siblings =
            entry.parent < 0 ? outline.topLevel : outline.entries[entry.parent].children;
        FUZZ_CHECK(siblings.value(entry.row, -1) == i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const BookKeys keys = BookKeys::fromBytes(QByteArray(BookKeys::kKeySize, char(7)),
                                                     QByteArray(BookKeys::kIvSize, char(0xFF)));
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QByteArray pdf = fuzz::bytesOf(data, size);
    QByteArray file;
    encryptBookPiece(keys, 0, pdf, file);
    file += encryptedPadding(keys, plaintextSize(pdf));
    const QString path = dir.filePath(QStringLiteral("book.enc"));
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(file) == file.size());
    }
    const std::unique_ptr<BookFileDevice> device = BookFileDevice::openFileBlocking(path, keys);
    FUZZ_CHECK(device->size() == pdf.size());

    const std::unique_ptr<ReaderDocument> document = PopplerEngine().open(device.get());
    if (!document)
        return 0;
    const int pageCount = document->pageCount();
    FUZZ_CHECK(pageCount > 0 && pageCount <= ReaderLimits::kMaxPages, QString::number(pageCount));
    FUZZ_CHECK(document->title().size() <= ReaderLimits::kMaxTitleLength);
    for (int page = 0; page < std::min(pageCount, kPagesRead); ++page) {
        const QSizeF points = document->pageSize(page);
        FUZZ_CHECK(points.isEmpty() || (points.width() >= ReaderLimits::kMinPageSide &&
                                        points.width() <= ReaderLimits::kMaxPageSide &&
                                        points.height() >= ReaderLimits::kMinPageSide &&
                                        points.height() <= ReaderLimits::kMaxPageSide),
                   QStringLiteral("%1 x %2").arg(points.width()).arg(points.height()));

        const qreal longer = points.isEmpty() ? 1 : std::max(points.width(), points.height());
        const QSize image = points.isEmpty()
                                ? QSize(kRenderSide, kRenderSide)
                                : QSize(std::max(1, int(kRenderSide * points.width() / longer)),
                                        std::max(1, int(kRenderSide * points.height() / longer)));
        const QImage drawn = document->render({page, image, {}, page % 2 == 0});
        FUZZ_CHECK(drawn.isNull() || drawn.size() == image);
        const std::atomic_bool stopped = true;
        FUZZ_CHECK(document->render({page, image, {}, true}, &stopped).isNull());

        const PageText text = document->text(page);
        FUZZ_CHECK(text.words.size() <= ReaderLimits::kMaxWordsPerPage);
        for (const TextWord& word : text.words) {
            FUZZ_CHECK(word.text.size() <= ReaderLimits::kMaxWordLength);
            FUZZ_CHECK(isFinite(word.box));
            FUZZ_CHECK(word.characters.isEmpty() || word.characters.size() == word.text.size());
        }
        // What find and selection do with it.
        (void)text.find(QStringLiteral("a"));
        (void)text.between(QPointF(0, 0), QPointF(points.width(), points.height()));

        const QList<PdfLink> links = document->links(page);
        FUZZ_CHECK(links.size() <= ReaderLimits::kMaxLinksPerPage);
        for (const PdfLink& link : links) {
            FUZZ_CHECK(isFinite(link.area) && link.area.isValid());
            FUZZ_CHECK(link.url.size() <= ReaderLimits::kMaxUrlLength);
            FUZZ_CHECK(!link.url.isEmpty() || (link.page >= 0 && link.page < pageCount));
        }
    }
    checkOutline(document->outline(), pageCount);
    return 0;
}
