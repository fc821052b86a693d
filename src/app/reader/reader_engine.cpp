#include "app/reader/reader_engine.h"

#include <algorithm>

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

} // namespace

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

ReaderEngine::~ReaderEngine() = default;

} // namespace lorevane
