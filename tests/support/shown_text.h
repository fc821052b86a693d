// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QTextDocument>

namespace lorevane::test {

// What a label or tooltip shows of `text` in `format`: text that looks like markup is shown as markup unless the
// format is plain.
inline QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A title or address a hostile book could carry: tags, an image to load, an entity.
inline const QString kMarkupTitle = QStringLiteral("<b>x</b><img src=\"file:///etc/hostname\"> & <i>y</i>");

} // namespace lorevane::test
