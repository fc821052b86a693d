// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/read_aloud_text.h"

#include <QSet>

#include <algorithm>

namespace lorevane {

namespace {

// Short forms that a name, a number or a place follows: their dot never ends a sentence.
const QSet<QString>& titleAbbreviations()
{
    static const QSet<QString> titles = {
        QStringLiteral("bp"),   QStringLiteral("bpk"),  QStringLiteral("cv"),  QStringLiteral("dr"),
        QStringLiteral("dra"),  QStringLiteral("drs"),  QStringLiteral("gg"),  QStringLiteral("h"),
        QStringLiteral("hal"),  QStringLiteral("hj"),   QStringLiteral("hlm"), QStringLiteral("ir"),
        QStringLiteral("jl"),   QStringLiteral("jln"),  QStringLiteral("kab"), QStringLiteral("kec"),
        QStringLiteral("kel"),  QStringLiteral("kh"),   QStringLiteral("mr"),  QStringLiteral("mrs"),
        QStringLiteral("nn"),   QStringLiteral("no"),   QStringLiteral("ny"),  QStringLiteral("prof"),
        QStringLiteral("prov"), QStringLiteral("pt"),   QStringLiteral("rt"),  QStringLiteral("rw"),
        QStringLiteral("sdr"),  QStringLiteral("sdri"), QStringLiteral("st"),  QStringLiteral("tgl"),
        QStringLiteral("tn"),   QStringLiteral("vol"),  QStringLiteral("yth"),
    };
    return titles;
}

bool isOpening(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'\u201C' || c == u'\u2018' ||
           c == u'\u00AB';
}

bool isClosing(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'\u201D' || c == u'\u2019' ||
           c == u'\u00BB';
}

// The word without the quotes and brackets around it.
QStringView core(QStringView word)
{
    while (!word.isEmpty() && isOpening(word.front()))
        word = word.mid(1);
    while (!word.isEmpty() && isClosing(word.back()))
        word.chop(1);
    return word;
}

bool startsLowerCase(const QString& word)
{
    const QStringView c = core(word);
    return !c.isEmpty() && c.front().isLower();
}

bool endsSentence(const QString& word, bool firstOfSentence, const QString* next)
{
    QStringView c = core(word);
    const bool ellipsis = c.endsWith(u'\u2026') || c.endsWith(u"...");
    const bool stop = c.endsWith(u'.') && !ellipsis;
    if (!stop && !ellipsis && !c.endsWith(u'!') && !c.endsWith(u'?'))
        return false;
    if (next && startsLowerCase(*next))
        return false; // "Aduh!" katanya. / dll. dan
    if (!stop || !next)
        return true;
    c.chop(1);
    if (c.size() == 1 && c.front().isLetter())
        return false; // an initial, or a list's letter
    if (c.contains(u'.'))
        return false; // S.Pd. a.n. s.d.
    if (titleAbbreviations().contains(c.toString().toLower()))
        return false;
    const bool number =
        !c.isEmpty() && std::all_of(c.begin(), c.end(), [](QChar ch) { return ch.isDigit(); });
    return !(number && firstOfSentence); // "1." numbering a list
}

struct Line {
    int first = 0;
    int last = 0;
    QRectF bounds;
};

QList<Line> linesOf(const QList<ReadAloudWord>& words)
{
    QList<Line> lines;
    for (int i = 0; i < words.size(); ++i) {
        const QRectF& box = words[i].box;
        bool newLine = lines.isEmpty();
        if (!newLine) {
            // The word sits below the previous one's line, or went up to a new column.
            const QRectF& previous = words[i - 1].box;
            const qreal middle = box.center().y();
            newLine = words[i - 1].lineEnd || middle > previous.bottom() || middle < previous.top();
        }
        if (newLine) {
            lines.append(Line{int(i), int(i), box});
        } else {
            lines.back().last = int(i);
            lines.back().bounds |= box;
        }
    }
    return lines;
}

// A paragraph ends after a line much shorter than the lines around it (a heading, a paragraph's last line), or
// where a gap taller than most of a line comes before the next one.
bool endsParagraph(const QList<Line>& lines, int l)
{
    if (l + 1 >= lines.size())
        return true;
    const QRectF& line = lines[l].bounds;
    const QRectF& next = lines[l + 1].bounds;
    const qreal gap = next.top() - line.bottom();
    if (gap > 0.8 * std::max(line.height(), next.height()))
        return true;
    qreal around = next.width();
    if (l > 0)
        around = std::max(around, lines[l - 1].bounds.width());
    return line.width() < 0.7 * around;
}

bool isHyphen(QChar c) { return c == u'-' || c == u'\u00AD' || c == u'\u2010'; }

} // namespace

QList<ReadAloudSentence> splitSentences(const QList<ReadAloudWord>& allWords)
{
    QList<ReadAloudWord> words;
    words.reserve(allWords.size());
    for (const ReadAloudWord& w : allWords) {
        if (!w.text.trimmed().isEmpty())
            words.append(ReadAloudWord{w.text.trimmed(), w.box, w.lineEnd});
    }
    const QList<Line> lines = linesOf(words);
    QList<bool> lineEnd(words.size(), false);
    QList<bool> paragraphEnd(words.size(), false);
    for (int l = 0; l < lines.size(); ++l) {
        lineEnd[lines[l].last] = true;
        paragraphEnd[lines[l].last] = endsParagraph(lines, l);
    }

    QList<ReadAloudSentence> sentences;
    ReadAloudSentence current;
    int count = 0;
    int lastComma = -1; // in current.boxes, the word after which a long sentence may be cut
    int commaTextEnd = 0;
    bool joinNext = false;
    const auto close = [&] {
        if (count > 0)
            sentences.append(std::move(current));
        current = {};
        count = 0;
        lastComma = -1;
        joinNext = false;
    };
    for (int i = 0; i < words.size(); ++i) {
        QString text = words[i].text;
        const QString* next = i + 1 < words.size() ? &words[i + 1].text : nullptr;
        if (joinNext) {
            current.text += text;
        } else {
            if (count > 0)
                current.text += u' ';
            current.text += text;
        }
        joinNext = false;
        current.boxes.append(words[i].box);
        ++count;
        // A word cut at the line's end: said as one word ("penge-" "tahuan"), the hyphen kept where the halves
        // repeat ("anak-" "anak").
        if (lineEnd[i] && !paragraphEnd[i] && next && text.size() > 1 && isHyphen(text.back()) &&
            startsLowerCase(*next)) {
            const QString half = text.chopped(1);
            if (core(*next).toString() != core(half).toString())
                current.text.chop(1);
            joinNext = true;
            continue;
        }
        if (endsSentence(text, count == 1, next) || paragraphEnd[i] || !next) {
            close();
            continue;
        }
        if (text.endsWith(u',') || text.endsWith(u';') || text.endsWith(u':')) {
            lastComma = count;
            commaTextEnd = current.text.size();
        }
        if (count >= kMaxSentenceWords) {
            if (lastComma > 0 && lastComma < count) {
                ReadAloudSentence rest;
                rest.text = current.text.mid(commaTextEnd).trimmed();
                rest.boxes = current.boxes.mid(lastComma);
                current.text.truncate(commaTextEnd);
                current.boxes.resize(lastComma);
                const int restCount = count - lastComma;
                count = lastComma;
                close();
                current = std::move(rest);
                count = restCount;
            } else {
                close();
            }
        }
    }
    close();
    return sentences;
}

} // namespace lorevane
