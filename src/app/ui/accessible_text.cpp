// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/accessible_text.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace lorevane::accessibletext {

namespace {

// Every boundary of the unit in the text, 0 and its length included, in order.
QList<int> boundaries(const QString& text, QAccessible::TextBoundaryType unit)
{
    const int length = int(text.size());
    QList<int> found{0};
    if (unit == QAccessible::LineBoundary || unit == QAccessible::ParagraphBoundary) {
        for (int i = 0; i < length; ++i)
            if (text[i] == u'\n' && i + 1 < length)
                found << i + 1;
    } else if (unit != QAccessible::NoBoundary) {
        // The finder is only walked forwards, a boundary at a time: it always ends at the text's end.
        QTextBoundaryFinder finder(unit == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
                                   : unit == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                                           : QTextBoundaryFinder::Grapheme,
                                   text);
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < length; at = finder.toNextBoundary())
            found << int(at);
    }
    if (length > 0)
        found << length;
    return found;
}

Piece piece(const QString& text, const QList<int>& bounds, qsizetype index)
{
    if (index < 0)
        return {0, 0, {}};
    if (index + 1 >= bounds.size())
        return {int(text.size()), int(text.size()), {}};
    return {bounds[index], bounds[index + 1], text.mid(bounds[index], bounds[index + 1] - bounds[index])};
}

// Which piece the offset is in; the text's end is in the last piece, except by character.
qsizetype pieceIndex(const QList<int>& bounds, int offset, int length, QAccessible::TextBoundaryType unit)
{
    if (offset == length && (unit != QAccessible::CharBoundary || length == 0))
        return std::max<qsizetype>(0, bounds.size() - 2);
    return std::upper_bound(bounds.cbegin(), bounds.cend(), offset) - bounds.cbegin() - 1;
}

bool valid(const QString& text, int offset) { return offset >= 0 && offset <= text.size(); }

} // namespace

Piece at(const QString& text, int offset, QAccessible::TextBoundaryType unit)
{
    if (!valid(text, offset))
        return {};
    const QList<int> bounds = boundaries(text, unit);
    return piece(text, bounds, pieceIndex(bounds, offset, int(text.size()), unit));
}

Piece before(const QString& text, int offset, QAccessible::TextBoundaryType unit)
{
    if (!valid(text, offset))
        return {};
    const QList<int> bounds = boundaries(text, unit);
    return piece(text, bounds, pieceIndex(bounds, offset, int(text.size()), unit) - 1);
}

Piece after(const QString& text, int offset, QAccessible::TextBoundaryType unit)
{
    if (!valid(text, offset))
        return {};
    const QList<int> bounds = boundaries(text, unit);
    return piece(text, bounds, pieceIndex(bounds, offset, int(text.size()), unit) + 1);
}

} // namespace lorevane::accessibletext
