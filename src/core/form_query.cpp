#include "core/form_query.h"

#include <QByteArray>
#include <QHash>

namespace lorevane::formquery {

namespace {
QString decodeComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}
} // namespace

QList<Entry> decode(const QString& query)
{
    QList<Entry> entries;
    // Position of each name, so an address with many parameters costs linear time, not quadratic.
    QHash<QString, qsizetype> positions;
    for (QStringView element : QStringView(query).split(u'&')) {
        if (element.isEmpty())
            continue;
        const qsizetype eq = element.indexOf(u'=');
        if (eq == 0)
            continue;
        QString name = decodeComponent(eq < 0 ? element : element.left(eq));
        QString value = eq < 0 ? QString() : decodeComponent(element.mid(eq + 1));
        const auto known = positions.constFind(name);
        if (known != positions.cend()) {
            entries[*known].second = std::move(value);
        } else {
            positions.insert(name, entries.size());
            entries.append({std::move(name), std::move(value)});
        }
    }
    return entries;
}

QString encodeComponent(const QString& text)
{
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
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
