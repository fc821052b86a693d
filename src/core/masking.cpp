// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/masking.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace lorevane::masking {

namespace {

const QString kMaskText = QString::fromLatin1(kMask);

// token=… / auth_token=… in a query (also percent-encoded "="), up to the next separator. An apostrophe does
// not end the value: QUrl leaves it unencoded in a query, so it can sit inside a token value.
const QRegularExpression& queryTokenPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(((?:^|[?&;#]|%26|%3F)(?:auth_)?token(?:=|%3D))([^&#\s"<>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& contentPathPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((api/get-content/)([^?#\s"<>]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& jsonTokenPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(("(?:auth_)?token"\s*:\s*")((?:[^"\\]|\\.)*)("))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& bearerPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((Bearer\s+)([^\s"',]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Three Base64url sections whose first one starts like a JSON object header ("{" → "ey").
const QRegularExpression& jwtPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(()(ey[A-Za-z0-9_\-+/=]+\.[A-Za-z0-9_\-+/=]+\.[A-Za-z0-9_\-+/=]*))"));
    return re;
}

// "Cookie:" and "Set-Cookie:" header lines in free text: everything after the colon up to the line's end.
const QRegularExpression& cookieLinePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(((?:^|\b)(?:set-)?cookie\s*:\s*)([^\r\n]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The identity headers as "uid: …" / "uid2: …" lines.
const QRegularExpression& uidLinePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(((?:^|\s)uid2?\s*:\s*)([^\s,;]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A book's key or IV as the store writes them: standard Base64 of 32 bytes (43 characters and "=") or of 16
// bytes (22 characters and "=="); and JSON members named like them.
const QRegularExpression& keyShapePattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"((^|[^A-Za-z0-9+/])([A-Za-z0-9+/]{43}=|[A-Za-z0-9+/]{22}==)(?![A-Za-z0-9+/=]))"));
    return re;
}

const QRegularExpression& jsonKeyPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(("(?:encrypt_)?(?:key|iv)"\s*:\s*")((?:[^"\\]|\\.)*)("))re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString replaceSecondGroup(const QString& text, const QRegularExpression& re)
{
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength(2) == 0)
            continue;
        out += QStringView(text).mid(last, m.capturedStart(2) - last);
        out += kMaskText;
        last = m.capturedEnd(2);
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString maskUrl(const QString& url)
{
    return replaceSecondGroup(replaceSecondGroup(url, queryTokenPattern()), contentPathPattern());
}

QString maskHeader(const QString& name, const QString& value)
{
    // Cookies carry the web session; uid and uid2 name the reader.
    for (const char* secret : {"cookie", "set-cookie", "uid", "uid2"}) {
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return kMaskText;
    }
    if (name.compare(QStringLiteral("authorization"), Qt::CaseInsensitive) != 0)
        return value;
    const qsizetype space = value.indexOf(u' ');
    return space < 0 ? kMaskText : value.left(space + 1) + kMaskText;
}

QString maskText(const QString& text)
{
    QString out = replaceSecondGroup(text, jsonTokenPattern());
    out = replaceSecondGroup(out, jsonKeyPattern());
    out = replaceSecondGroup(out, bearerPattern());
    out = replaceSecondGroup(out, cookieLinePattern());
    out = replaceSecondGroup(out, uidLinePattern());
    out = maskUrl(out);
    out = replaceSecondGroup(out, keyShapePattern());
    return replaceSecondGroup(out, jwtPattern());
}

QString maskValues(const QString& text, const QStringList& secrets)
{
    // Longer values first, so that a secret containing another is hidden whole.
    QStringList ordered = secrets;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString& secret : std::as_const(ordered)) {
        if (secret.isEmpty())
            continue;
        out.replace(secret, kMaskText);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            out.replace(encoded, kMaskText, Qt::CaseInsensitive);
    }
    return out;
}

} // namespace lorevane::masking
