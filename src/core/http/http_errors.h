// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/errors.h"
#include "core/http/http_response.h"

namespace lorevane::http {

// The answer had a status outside 200–299. Carries the whole response, its body decoded as for a success
// (a JSON body that does not parse is kept as text, so the status is never hidden by a decoding error).
class BadResponseException : public Error {
public:
    explicit BadResponseException(HttpResponse response);
    const HttpResponse& response() const { return m_response; }
    int statusCode() const { return m_response.statusCode; }

private:
    HttpResponse m_response;
};

// The request failed without a usable answer: a bad address, a network failure, an inactivity time-out, a
// redirect beyond the limit or one that would lower the transport's security, a body too large, or a successful
// answer whose body is encoded (Content-Encoding other than identity).
class RequestException : public Error {
public:
    enum class Reason {
        InvalidUrl,
        Network,
        Timeout,
        TooManyRedirects,
        RefusedRedirect,
        Cancelled,
        TooLarge,
        Encoded
    };

    RequestException(Reason reason, const QString& message, const QUrl& url);
    Reason reason() const { return m_reason; }
    const QUrl& url() const { return m_url; }
    // For TooLarge: how much of the body the client held when it refused it (taken, or waiting in the network
    // stack's buffer); -1 otherwise.
    qint64 bytesHeld() const { return m_bytesHeld; }
    void setBytesHeld(qint64 bytes) { m_bytesHeld = bytes; }

private:
    Reason m_reason;
    QUrl m_url;
    qint64 m_bytesHeld = -1;
};

} // namespace lorevane::http
