#include "app/reader/reader_engine.h"

#include <QThreadPool>

#include <algorithm>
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

QSizeF ReaderDocument::pageSize(int page)
{
    const std::lock_guard lock(m_calls);
    return readPageSize(page);
}

QImage ReaderDocument::render(const RenderRequest& request, const std::atomic_bool* cancelled)
{
    const std::lock_guard lock(m_calls);
    return renderRegion(request, cancelled);
}

PageText ReaderDocument::text(int page)
{
    const std::lock_guard lock(m_calls);
    return readText(page);
}

QList<PdfLink> ReaderDocument::links(int page)
{
    const std::lock_guard lock(m_calls);
    return readLinks(page);
}

PdfOutline ReaderDocument::outline(int maxEntries, int maxDepth)
{
    const std::lock_guard lock(m_calls);
    return readOutline(maxEntries, maxDepth);
}

ReaderEngine::~ReaderEngine() = default;

namespace {

// A pool of one thread that never expires: a thread that ended would take its warm heap with it.
struct EngineThread : QThreadPool {
    EngineThread()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
        setObjectName(QStringLiteral("reader engine"));
    }
};

Q_GLOBAL_STATIC(EngineThread, engineThread)

std::atomic_bool g_engineWanted = false;

} // namespace

QThreadPool& readerEngineThread() { return *engineThread(); }

void markReaderEngineWanted() { g_engineWanted.store(true, std::memory_order_relaxed); }

bool isReaderEngineWanted() { return g_engineWanted.load(std::memory_order_relaxed); }

} // namespace lorevane
