// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/request_logger.h"

#include "core/http/body_decoding.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/pinned_strings.h"

#include <QRegularExpression>

namespace lorevane::http {

namespace {

// Fills fixed templates with the details of requests, redirects, answers and failures and writes
// them to the API log category. Each line goes through write(), which masks the whole text and
// then splits it. The secrets are shared by all these methods, so a value has to be added before
// the first text that contains it is logged. bodyLogText() prepares a body for the log and leaves
// the masking to write().
constexpr qsizetype kMaxSecrets = 256;

// The value is masked here, while its header name is still at hand as a separate argument; write()
// masks the finished line once more.
QString headerLine(const QByteArray& name, const QByteArray& value)
{
    const QString key = QString::fromLatin1(name);
    return QString(pinned::log::kHeaderLine).arg(key, masking::maskHeader(key, decodeUtf8Lenient(value)));
}

} // namespace

void RequestLogger::addSecret(const QString& value)
{
    if (value.isEmpty() || m_secrets.contains(value))
        return;
    m_secrets.append(value);
    // The 257th distinct value pushes out the oldest. Each call appends at most one, so a single
    // removal restores the limit.
    if (m_secrets.size() > kMaxSecrets)
        m_secrets.removeFirst();
}

QString RequestLogger::mask(const QString& text) const
{
    // The pattern rules run first; the exact secrets are then looked for in what they leave.
    return masking::maskValues(masking::maskText(text), m_secrets);
}

void RequestLogger::write(const QString& text) const
{
    // The pair comes first in the pattern so that CR LF counts as one line end; otherwise each
    // would add an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // Masked while still whole: a value that spans a line end would no longer match once the text
    // is cut.
    const QString masked = mask(text);
    for (const QString& line : masked.split(lineEnd))
        qCDebug(lcApi).noquote() << line;
}

void RequestLogger::request(const RequestRecord& r) const
{
    write(QString(pinned::log::kRequest).arg(r.method, r.url.toString()));
    write(pinned::log::kResponseType + r.responseType);
    write(QString(pinned::log::kFollowRedirects).arg(r.maxRedirects));
    write(pinned::log::kPersistentConnection);
    write(pinned::log::kTimeouts);
    write(QString(pinned::log::kInactivityLimit).arg(qlonglong(r.inactivityLimit.count())));
    write(pinned::log::kExtra);
    write(pinned::log::kHeaders);
    for (const auto& [name, value] : r.headers)
        write(headerLine(name, value));
    write(pinned::log::kNoRequestBody);
}

void RequestLogger::redirect(int status, const QUrl& to, bool withBaseHeaders) const
{
    // The status is filled in first, then the address and the note in one call: an escape in the
    // address, such as %2F, would look like a place marker to a later arg().
    write(QString(pinned::log::kRedirect)
              .arg(status)
              .arg(to.toString(),
                   withBaseHeaders ? QString() : QString(pinned::log::kRedirectWithoutBaseHeaders)));
}

void RequestLogger::writeResponse(const HttpResponse& response, const QString& bodyText) const
{
    write(QString(pinned::log::kStatusCode).arg(response.statusCode));
    if (response.isRedirected())
        write(pinned::log::kFinalAddress + response.url.toString());
    write(pinned::log::kHeaders);
    for (const auto& [name, value] : response.headers)
        write(headerLine(name, value));
    write(pinned::log::kBody);
    write(bodyText);
}

void RequestLogger::response(const QUrl& requestUrl, const HttpResponse& response,
                             const QString& bodyText) const
{
    write(QString(pinned::log::kResponse).arg(response.statusCode).arg(requestUrl.toString()));
    writeResponse(response, bodyText);
}

void RequestLogger::failure(const QString& method, const QUrl& url, const QString& error,
                            const HttpResponse* response, const QString& bodyText) const
{
    write(QString(pinned::log::kFailure).arg(method, url.toString()));
    write(pinned::log::kFailureError + error);
    if (response)
        writeResponse(*response, bodyText);
}

QString bodyLogText(ResponseType type, bool streamed, const QByteArray& body, qint64 size)
{
    // Tested first because a streamed body is not kept: the count comes from size, not from the
    // body argument.
    if (streamed)
        return QString(pinned::log::kStreamedBody).arg(size);
    if (size == 0)
        return pinned::log::kEmptyBody;
    if (type == ResponseType::Bytes)
        return QString(pinned::log::kBytesBody).arg(size);
    // A body of exactly 65536 bytes is still shown; one byte more and only its size is logged.
    if (size > kBodyLogLimit)
        return QString(pinned::log::kBodyOverLimit).arg(size).arg(kBodyLogLimit);
    return decodeUtf8Lenient(body);
}

} // namespace lorevane::http
