// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzz_support.h"

#include "core/address_rules.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace lorevane::fuzz {

// Turns raw fuzzer input into Qt values and gives the targets one failure exit, one configuration
// and one test of error texts. A failed check prints its place and condition, then aborts, so
// nothing after it runs. The function statics are built on first use and never change, so no input
// affects the next.
void fail(const char* file, int line, const char* condition, const QString& detail)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", qUtf8Printable(detail));
    std::fflush(stderr);
    std::abort();
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    // The array points into the caller's buffer, which must outlive it; modifying the array makes
    // it copy first.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString textOf(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

QHash<QString, QString> parametersOf(const QUrl& url)
{
    QHash<QString, QString> parameters;
    // A repeated name keeps its last value: a=1&a=2 gives 2.
    for (formquery::Entry& entry : addressrules::queryParameters(url))
        parameters.insert(std::move(entry.first), std::move(entry.second));
    return parameters;
}

const Config& config()
{
    static const Config values(QStringLiteral("https://perpustakaan.lorevane.example"),
                               QStringLiteral("https://baca.lorevane.example/web/public/reader/"),
                               QStringLiteral("perpustakaan.lorevane.example"));
    return values;
}

bool isKnownDecodeMessage(const QString& message)
{
    static const QStringList known = {
        QStringLiteral("Invalid token"),         QStringLiteral("Invalid character in Base64 data"),
        QStringLiteral("Invalid Base64 length"), QStringLiteral("Invalid Base64 data"),
        QStringLiteral("Invalid UTF-8 data"),    QStringLiteral("Invalid JSON"),
    };
    // The anchors reject text around the offset: "Invalid JSON at byte 12" passes, "Invalid JSON
    // at byte 12: abc" does not.
    static const QRegularExpression offset(QStringLiteral("^Invalid JSON at byte [0-9]+$"));
    return known.contains(message) || offset.match(message).hasMatch();
}

} // namespace lorevane::fuzz
