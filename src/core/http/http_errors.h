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
// redirect beyond the limit or one that would lower the transport's security.
class RequestException : public Error {
public:
    enum class Reason {
        InvalidUrl,
        Network,
        Timeout,
        TooManyRedirects,
        RefusedRedirect,
        Cancelled,
        TooLarge
    };

    RequestException(Reason reason, const QString& message, const QUrl& url);
    Reason reason() const { return m_reason; }
    const QUrl& url() const { return m_url; }

private:
    Reason m_reason;
    QUrl m_url;
};

} // namespace lorevane::http
