// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/body_decoding.h"

#include "core/run_in_background.h"

#include <algorithm>

namespace lorevane::http {

// Turns a received body into bytes, text or a JSON value, going by the requested type first and
// the content type second. decodeBody() lets isJsonContentType() choose between JSON and lenient
// UTF-8 text, and hands JSON that reaches the threshold to a background task.
bool isJsonContentType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray mediaType =
        (semicolon < 0 ? contentType : contentType.first(semicolon)).toByteArray().trimmed().toLower();
    if (mediaType == "application/json" || mediaType == "text/json")
        return true;
    const qsizetype slash = mediaType.indexOf('/');
    return slash > 0 && mediaType.sliced(slash + 1).endsWith("+json");
}

QString decodeUtf8Lenient(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

QCoro::Task<ResponseBody> decodeBody(ResponseType type, QByteArray contentType, QByteArray body,
                                     qint64 declaredLength, qint64 offThreadThreshold)
{
    if (type == ResponseType::Bytes)
        co_return ResponseBody(std::move(body));
    if (!isJsonContentType(contentType))
        co_return ResponseBody(decodeUtf8Lenient(body));
    if (body.isEmpty())
        co_return ResponseBody();

    // The declared length decides, except that a compressed answer declares less than it unpacks to.
    const qint64 size = std::max(declaredLength, qint64(body.size()));
    // With no declared length (-1) the received size decides: 51200 bytes are not below the
    // default threshold, so they go to the worker.
    if (size < offThreadThreshold)
        co_return ResponseBody(parseJsonText(body));

    // The closure takes the bytes over, so the parse does not lean on this coroutine's parameter.
    QCoro::Task<Json> parsing = runInBackground([body = std::move(body)] { return parseJsonText(body); });
    co_return ResponseBody(co_await std::move(parsing));
}

} // namespace lorevane::http
