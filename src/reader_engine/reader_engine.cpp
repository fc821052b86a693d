// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reader_engine/reader_engine.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lorevane {

namespace {

// The page's words in one string, and where each word starts in it. Words of a line are joined by a space where
// the book has one; a line ends in `lineBreak`.
QString joinWords(const QList<TextWord>& words, QChar lineBreak, QList<qsizetype>* starts)
{
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const TextWord& word = words[i];
        if (starts)
            starts->append(text.size());
        text += word.text;
        if (i + 1 == words.size())
            break;
        if (word.lineEnd)
            text += lineBreak;
        else if (word.spaceAfter)
            text += QLatin1Char(' ');
    }
    return text;
}

// A character's box: the engine's own, or the word's box shared evenly between its characters.
QRectF characterBox(const TextWord& word, qsizetype index)
{
    if (word.characters.size() == word.text.size())
        return word.characters[index];
    const qreal width = word.box.width() / qreal(std::max<qsizetype>(1, word.text.size()));
    return {word.box.left() + width * qreal(index), word.box.top(), width, word.box.height()};
}

// A position in a page's text: word, then character within it.
struct TextPosition {
    qsizetype word = -1;
    qsizetype character = 0;

    auto operator<=>(const TextPosition&) const = default;
};

TextPosition characterAt(const QList<TextWord>& words, QPointF point)
{
    // A line slack of a point, as a hand on a line's edge is still on it.
    constexpr qreal kLineSlack = 1.0;
    TextPosition onLine;
    qreal onLineDistance = std::numeric_limits<qreal>::max();
    TextPosition nearest;
    qreal nearestDistance = std::numeric_limits<qreal>::max();
    for (qsizetype w = 0; w < words.size(); ++w) {
        const TextWord& word = words[w];
        for (qsizetype c = 0; c < word.text.size(); ++c) {
            const QRectF box = characterBox(word, c);
            if (box.contains(point))
                return {w, c};
            const qreal dx = std::max({box.left() - point.x(), point.x() - box.right(), qreal(0)});
            const qreal dy = std::max({box.top() - point.y(), point.y() - box.bottom(), qreal(0)});
            if (dy <= kLineSlack && dx < onLineDistance) {
                onLine = {w, c};
                onLineDistance = dx;
            }
            if (dx * dx + dy * dy < nearestDistance) {
                nearest = {w, c};
                nearestDistance = dx * dx + dy * dy;
            }
        }
    }
    return onLine.word >= 0 ? onLine : nearest;
}

} // namespace

QList<QRectF> PageText::wordBoxes() const
{
    QList<QRectF> boxes;
    boxes.reserve(words.size());
    for (const TextWord& word : words)
        boxes << word.box;
    return boxes;
}

TextSpan PageText::between(QPointF a, QPointF b) const
{
    TextSpan span;
    TextPosition from = characterAt(words, a);
    TextPosition to = characterAt(words, b);
    if (from.word < 0 || to.word < 0)
        return span;
    if (to < from)
        std::swap(from, to);
    for (qsizetype w = from.word; w <= to.word; ++w) {
        const TextWord& word = words[w];
        const qsizetype first = w == from.word ? from.character : 0;
        const qsizetype last = w == to.word ? to.character : word.text.size() - 1;
        span.text += word.text.mid(first, last - first + 1);
        QRectF box;
        for (qsizetype c = first; c <= last; ++c)
            box = box.united(characterBox(word, c));
        span.boxes << box;
        if (w < to.word) {
            if (word.lineEnd)
                span.text += QLatin1Char('\n');
            else if (word.spaceAfter)
                span.text += QLatin1Char(' ');
        }
    }
    return span;
}

QString PageText::plainText() const { return joinWords(words, QLatin1Char('\n'), nullptr); }

QList<QList<QRectF>> PageText::find(const QString& query) const
{
    QList<QList<QRectF>> found;
    if (query.isEmpty() || words.isEmpty())
        return found;
    QList<qsizetype> starts;
    // A phrase may run over a line break: for find, a line ends in a space.
    const QString text = joinWords(words, QLatin1Char(' '), &starts);
    for (qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(query, at + query.size(), Qt::CaseInsensitive)) {
        const qsizetype end = at + query.size();
        // The last word starting at or before the match's start, then every word up to its end.
        auto first = std::upper_bound(starts.cbegin(), starts.cend(), at);
        qsizetype index = std::max<qsizetype>(0, (first - starts.cbegin()) - 1);
        QList<QRectF> boxes;
        for (; index < words.size() && starts[index] < end; ++index) {
            const TextWord& word = words[index];
            const qsizetype from = std::max(at, starts[index]) - starts[index];
            const qsizetype to = std::min(end, starts[index] + word.text.size()) - starts[index];
            if (to <= from)
                continue; // only the space after it is in the match
            if (word.characters.size() != word.text.size()) {
                boxes << word.box;
                continue;
            }
            QRectF box;
            for (qsizetype c = from; c < to; ++c)
                box = box.united(word.characters[c]);
            boxes << box;
        }
        if (!boxes.isEmpty())
            found << boxes;
    }
    return found;
}

ReaderDocument::~ReaderDocument() = default;

namespace {

bool isFinite(QRectF r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

QRectF scaled(QRectF r, qreal scale)
{
    return scale == 1 ? r : QRectF(r.topLeft() * scale, r.size() * scale);
}

// A word within the limits: its text cut (its characters' boxes with it), its boxes in the page's bounded points.
TextWord boundedWord(TextWord word, qreal scale)
{
    if (word.text.size() > ReaderLimits::kMaxWordLength) {
        const bool perCharacter = word.characters.size() == word.text.size();
        word.text.truncate(ReaderLimits::kMaxWordLength);
        if (perCharacter)
            word.characters.resize(ReaderLimits::kMaxWordLength);
        else
            word.characters.clear();
    }
    if (!std::all_of(word.characters.cbegin(), word.characters.cend(), isFinite))
        word.characters.clear();
    word.box = scaled(word.box, scale);
    for (QRectF& box : word.characters)
        box = scaled(box, scale);
    return word;
}

} // namespace

qreal ReaderDocument::pageScale(int page)
{
    const QSizeF size = readPageSize(page);
    const qreal width = size.width();
    const qreal height = size.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width < ReaderLimits::kMinPageSide ||
        height < ReaderLimits::kMinPageSide)
        return 0;
    return std::min(qreal(1), ReaderLimits::kMaxPageSide / std::max(width, height));
}

QSizeF ReaderDocument::pageSize(int page)
{
    if (page < 0 || page >= pageCount())
        return {};
    const std::lock_guard lock(m_calls);
    const QSizeF size = readPageSize(page);
    const qreal scale = pageScale(page);
    if (scale <= 0)
        return {};
    // A side kept at a point at least, however thin the page is beside its length.
    return {std::max(size.width() * scale, ReaderLimits::kMinPageSide),
            std::max(size.height() * scale, ReaderLimits::kMinPageSide)};
}

QImage ReaderDocument::render(const RenderRequest& request, const std::atomic_bool* cancelled)
{
    const QSize whole = request.imageSize;
    const QRect region = request.region.isEmpty() ? QRect(QPoint(0, 0), whole)
                                                  : request.region.intersected(QRect(QPoint(0, 0), whole));
    if (request.page < 0 || request.page >= pageCount() || whole.isEmpty() ||
        whole.width() > ReaderLimits::kMaxImageSide || whole.height() > ReaderLimits::kMaxImageSide ||
        region.isEmpty() || qint64(region.width()) * region.height() > ReaderLimits::kMaxImagePixels)
        return {};
    // No longer wanted while it waited for the call under way: the engine is not asked at all.
    if (cancelled && cancelled->load())
        return {};
    const std::lock_guard lock(m_calls);
    if (cancelled && cancelled->load())
        return {};
    // A page whose size is absurd is drawn by no engine: it may make one allocate beyond any image.
    if (pageScale(request.page) <= 0)
        return {};
    return renderRegion({request.page, whole, region, request.annotations}, cancelled);
}

PageText ReaderDocument::text(int page)
{
    PageText bounded;
    if (page < 0 || page >= pageCount())
        return bounded;
    const std::lock_guard lock(m_calls);
    const qreal scale = pageScale(page);
    PageText read = readText(page);
    const qsizetype kept = std::min(read.words.size(), ReaderLimits::kMaxWordsPerPage);
    bounded.words.reserve(kept);
    for (qsizetype i = 0; i < read.words.size() && bounded.words.size() < kept; ++i)
        if (isFinite(read.words[i].box))
            bounded.words << boundedWord(std::move(read.words[i]), scale > 0 ? scale : 1);
    if (!bounded.words.isEmpty())
        bounded.words.last().lineEnd = true;
    return bounded;
}

QList<PdfLink> ReaderDocument::links(int page)
{
    QList<PdfLink> bounded;
    if (page < 0 || page >= pageCount())
        return bounded;
    const std::lock_guard lock(m_calls);
    const qreal scale = pageScale(page);
    for (PdfLink& link : readLinks(page)) {
        if (bounded.size() >= ReaderLimits::kMaxLinksPerPage)
            break;
        if (!isFinite(link.area) || !link.area.isValid())
            continue;
        link.area = scaled(link.area, scale > 0 ? scale : 1);
        if (link.url.isEmpty()) {
            if (link.page < 0 || link.page >= pageCount())
                continue;
            const qreal targetScale = link.page == page ? scale : pageScale(link.page);
            if (!std::isfinite(link.location.x()) || !std::isfinite(link.location.y()))
                link.location = {};
            link.location *= targetScale > 0 ? targetScale : 1;
        } else {
            link.url.truncate(ReaderLimits::kMaxUrlLength);
        }
        bounded << std::move(link);
    }
    return bounded;
}

PdfOutline ReaderDocument::outline(int maxEntries, int maxDepth)
{
    const std::lock_guard lock(m_calls);
    PdfOutline outline =
        readOutline(std::min(maxEntries, PdfOutline::kMaxEntries), std::min(maxDepth, PdfOutline::kMaxDepth));
    for (PdfOutlineEntry& entry : outline.entries) {
        entry.title.truncate(ReaderLimits::kMaxTitleLength);
        if (entry.page >= pageCount())
            entry.page = -1;
        entry.top = entry.page < 0 || !std::isfinite(entry.top) ? -1 : std::min(entry.top, qreal(1));
    }
    return outline;
}

ReaderEngine::ReaderEngine()
    : m_threads(new QThreadPool)
{
    m_threads->setMaxThreadCount(2);
    m_threads->setExpiryTimeout(-1);
    m_threads->setObjectName(QStringLiteral("reader engine"));
}

ReaderEngine::~ReaderEngine()
{
    // Work on the threads holds the engine, so the last holder may be that work itself: its own thread cannot
    // wait for itself, and the pool goes on the thread that made it once the work is done.
    if (m_threads->contains(QThread::currentThread()))
        m_threads->deleteLater();
    else
        delete m_threads;
}

} // namespace lorevane
