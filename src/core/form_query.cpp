// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/form_query.h"

#include <QByteArray>
#include <QHash>

namespace lorevane::formquery {

namespace {
// Converts between form-encoded query text and ordered name/value lists. Decoding splits on the
// separators first and decodes the pieces afterwards, so an encoded "&" or "=" stays inside its
// name or value. Encoding writes an empty value as a bare name, which decoding reads back as
// empty. Path segments have their own encoder because "+" does not mean a space there.
QString decodeComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // Must precede percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}
} // namespace

QList<Entry> decode(const QString& query)
{
    QList<Entry> entries;
    // Names are looked up by scanning while the list is short (the usual address); past that, through an index,
    // so an address with thousands of parameters costs linear time, not quadratic.
    constexpr qsizetype kScanLimit = 16;
    QHash<QString, qsizetype> positions;
    const auto positionOf = [&](const QString& name) -> qsizetype {
        // An empty index means it is not built yet; the first lookup with 17 entries builds it.
        if (positions.isEmpty()) {
            if (entries.size() <= kScanLimit) {
                for (qsizetype i = 0; i < entries.size(); ++i)
                    if (entries[i].first == name)
                        return i;
                return -1;
            }
            positions.reserve(entries.size() * 2);
            for (qsizetype i = 0; i < entries.size(); ++i)
                positions.insert(entries[i].first, i);
        }
        return positions.value(name, -1);
    };
    for (QStringView element : QStringView(query).split(u'&')) {
        if (element.isEmpty())
            continue;
        const qsizetype eq = element.indexOf(u'=');
        // An element that starts with "=" has no name and is dropped.
        if (eq == 0)
            continue;
        QString name = decodeComponent(eq < 0 ? element : element.left(eq));
        QString value = eq < 0 ? QString() : decodeComponent(element.mid(eq + 1));
        const qsizetype known = positionOf(name);
        if (known >= 0) {
            entries[known].second = std::move(value);
        } else {
            // Once built, the index must follow every append; the size before appending is the new
            // entry's position, and name is still intact here.
            if (!positions.isEmpty())
                positions.insert(name, entries.size());
            entries.append({std::move(name), std::move(value)});
        }
    }
    return entries;
}

QString encodeComponent(const QString& text)
{
    // Spaces are exempted here and swapped next; a literal plus is already %2B by then, so "a b+c"
    // becomes "a+b%2Bc".
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString encodePathSegment(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString encode(const QList<Entry>& entries)
{
    QString out;
    for (const Entry& e : entries) {
        if (!out.isEmpty())
            out += u'&';
        out += encodeComponent(e.first);
        if (!e.second.isEmpty()) {
            out += u'=';
            out += encodeComponent(e.second);
        }
    }
    return out;
}

bool contains(const QList<Entry>& entries, const QString& name)
{
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.first == name; });
}

} // namespace lorevane::formquery
