// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QAccessible>
#include <QString>

namespace lorevane::accessibletext {

// A piece of text found by a lookup: [start, end) in the text and the characters there.
struct Piece {
    int start = -1;
    int end = -1;
    QString text;
};

// The lookups a screen reader makes by character, word, sentence, line ('\n' ends one) or paragraph (as lines)
// in a plain text. Qt 6.4's own ones never return for a word or a sentence at the text's end; these answer at
// every offset from 0 to the text's length. The text is cut into pieces at the boundaries of the unit (a word
// piece may be the spaces between words); at the end of the text the piece "at" it is the last one, except by
// character, where it is empty. An offset outside the text gives an empty piece at -1.
LOREVANE_APP_EXPORT Piece at(const QString& text, int offset, QAccessible::TextBoundaryType unit);
LOREVANE_APP_EXPORT Piece before(const QString& text, int offset, QAccessible::TextBoundaryType unit);
LOREVANE_APP_EXPORT Piece after(const QString& text, int offset, QAccessible::TextBoundaryType unit);

} // namespace lorevane::accessibletext
