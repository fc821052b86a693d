// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

namespace lorevane {

// One word of a page as read aloud: its text and its box in page points from the page's top left.
struct ReadAloudWord {
    QString text;
    QRectF box;
    bool lineEnd =
        false; // the last word of its line, when the engine says so (lines are also seen in the boxes)
};

// What read-aloud reads: a book's pages as words in reading order. The reader's text layer gives it.
class LOREVANE_APP_EXPORT ReadAloudText {
public:
    virtual ~ReadAloudText() = default;
    virtual int pageCount() const = 0;
    // The page's words in reading order, empty for a page without text. It may wait for the PDF engine.
    virtual QCoro::Task<QList<ReadAloudWord>> pageWords(int page) = 0;
};

// One sentence of a page: what is said, and the boxes of its words for the highlight.
struct ReadAloudSentence {
    QString text;
    QList<QRectF> boxes;
};

// A page's words cut into the sentences read one at a time. A sentence ends after . ! ? or … unless the next word
// starts in lower case or the dot closes an abbreviation (dr. No. Jl., an initial, a dotted short form, a list's
// number), at the end of a paragraph (a line much shorter than its neighbours, or a gap before the next line),
// at the page's end, and at the last comma once it grows past kMaxSentenceWords. A word cut by a hyphen at a
// line's end is said whole.
inline constexpr int kMaxSentenceWords = 60;
LOREVANE_APP_EXPORT QList<ReadAloudSentence> splitSentences(const QList<ReadAloudWord>& words);

} // namespace lorevane
