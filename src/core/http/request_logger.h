// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/http/http_response.h"

#include <QStringList>

#include <chrono>

namespace lorevane::http {

// What the request log shows of one request before it is sent.
struct RequestRecord {
    QString method;
    QUrl url;
    QString responseType; // "json", "text", "bytes" or "stream"
    int maxRedirects = 0;
    std::chrono::milliseconds inactivityLimit{0};
    HeaderList headers;
};

// The HTTP client's logging interceptor. Writes requests, responses and failures to lorevane.api at debug
// level, one line per call, multi-line texts split at line ends. Every text is masked before it is split: the
// masking rules (Authorization value, token members, token parameters, content-request paths, JWT-shaped
// text) and the exact secrets this client was told about.
class RequestLogger {
public:
    // A value never to appear in clear (the sign-in token, read tokens). Keeps the most recent ones.
    void addSecret(const QString& value);

    void request(const RequestRecord& record) const;
    void redirect(int status, const QUrl& to, bool withBaseHeaders) const;
    void response(const QUrl& requestUrl, const HttpResponse& response, const QString& bodyText) const;
    // response is null when the failure has none.
    void failure(const QString& method, const QUrl& url, const QString& error, const HttpResponse* response,
                 const QString& bodyText) const;

    // The text as it would be logged (before splitting).
    QString mask(const QString& text) const;

private:
    void write(const QString& text) const;
    void writeResponse(const HttpResponse& response, const QString& bodyText) const;

    QStringList m_secrets;
};

// Bodies above this size are logged by their size only: masking a partial text could let half a token
// through.
inline constexpr qint64 kBodyLogLimit = 64 * 1024;

// The body as the log shows it: text when small enough; bytes, streamed and large bodies by their size.
QString bodyLogText(ResponseType type, bool streamed, const QByteArray& body, qint64 size);

} // namespace lorevane::http
