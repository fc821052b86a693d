// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/http/http_response.h"

#include <qcoro/qcorotask.h>

namespace lorevane::http {

// JSON bodies of this many bytes or more are parsed off the UI thread.
inline constexpr qint64 kOffThreadJsonBytes = 51200;

// True for "application/json", "text/json" and any media type whose subtype ends in "+json"; parameters and
// case are ignored.
bool isJsonContentType(QByteArrayView contentType);

// UTF-8 with every malformed sequence replaced by U+FFFD; never fails.
QString decodeUtf8Lenient(QByteArrayView bytes);

// Decodes a received body. Bytes: unchanged. Otherwise JSON when the content type says so (an empty body
// gives no value), else text. A JSON body whose declared length (-1: none) or received size reaches
// offThreadThreshold is parsed on a worker thread and awaited, so the UI thread keeps turning. Throws
// FormatException when a JSON body does not parse.
QCoro::Task<ResponseBody> decodeBody(ResponseType type, QByteArray contentType, QByteArray body,
                                     qint64 declaredLength, qint64 offThreadThreshold = kOffThreadJsonBytes);

} // namespace lorevane::http
