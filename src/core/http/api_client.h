// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"

#include "core/http/body_decoding.h"
#include "core/http/http_response.h"
#include "core/http/request_logger.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace lorevane::http {

struct ClientOptions {
    // Redirects followed per request; one more fails it.
    int maxRedirects = 5;
    // A transfer that receives nothing for this long fails; zero means no limit. Without one, a single
    // stalled connection would hold a synchronisation run open for ever.
    std::chrono::milliseconds inactivityLimit{60000};
    // A request, its redirects included, that has not ended after this long fails (Timeout); zero means none.
    // Besides the inactivity limit: a body fed a byte at a time is never inactive. Streamed bodies (books) get
    // the longer one.
    std::chrono::milliseconds deadline{120000};
    std::chrono::milliseconds streamDeadline{3600000};
    // What the network stack may hold of a body that the request has not taken yet; it stops reading the socket
    // beyond this, so a server cannot make the client buffer more than a body's cap plus this, however fast it
    // sends.
    qint64 readBufferBytes = 512 * 1024;
    // JSON bodies of this many bytes or more are parsed off the UI thread.
    qint64 offThreadJsonBytes = kOffThreadJsonBytes;
    // Told the time of every answer that carries a readable Date header (in UTC): loans are measured by it.
    std::function<void(const QDateTime&)> serverTime;
};

// The moment an HTTP Date header names (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"), in UTC; invalid
// otherwise.
QDateTime parseHttpDate(const QByteArray& value);

// Consumer of a streamed body: called with each chunk in order and awaited before more is read, so a slow
// consumer holds the transfer back instead of letting it pile up in memory. An exception it throws aborts the
// transfer and fails the request with that exception.
using ChunkSink = std::function<QCoro::Task<>(QByteArray chunk)>;
// Told once, before the first chunk of a successful streamed answer, the length the server declared (-1: none).
// An exception it throws refuses the answer before any of its body is consumed.
using StreamStart = std::function<void(qint64 declaredLength)>;

// HTTP client for the library's API on its own QNetworkAccessManager. GET only, every request names its full
// address; no connect, send or receive time-out, only the inactivity limit; connections are kept for reuse.
//
// Redirects (301, 302, 303, 307, 308) are followed here rather than by Qt, which would copy every header,
// Authorization included, onto any host: base headers go only to hops on the origin (scheme, host, port) of
// the request's first address, an https-to-http hop is refused, and the redirect after maxRedirects fails the
// request.
//
// Status 200–299 is success; any other status throws BadResponseException carrying status, headers and the
// decoded body. Transport failures, time-outs and refused redirects throw RequestException, and so does a success
// whose Content-Encoding is present and not identity (Encoded): its body is refused before any of it is taken. Every request,
// response and failure is written to lorevane.api through RequestLogger.
class ApiClient {
public:
    explicit ApiClient(ClientOptions options = {});
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // Sets a header sent with every later request of this client. Setting a name again (compared without
    // case) replaces its value in place, so headers keep the order of their first setting; headers are never
    // removed. Throws FormatException for a value holding a line break or NUL, which would split the request.
    void setBaseHeader(const QByteArray& name, const QByteArray& value);
    const HeaderList& baseHeaders() const { return m_baseHeaders; }

    // A value that must never appear in clear in this client's log lines (a sign-in or read token).
    void addLogSecret(const QString& value);

    const ClientOptions& options() const { return m_options; }

    // Aborts every request in flight; each fails with RequestException (Network). Later requests run as usual.
    void abortAll();

    // GET url; the body decoded by type (see decodeBody). Throws FormatException when a 2xx JSON body does
    // not parse. maxBodyBytes (when not negative) bounds the body, error bodies included: a larger declared
    // length is refused before the body is read, and a body that grows past it is cut off; both fail with
    // RequestException (TooLarge).
    QCoro::Task<HttpResponse> get(QString url, ResponseType type, qint64 maxBodyBytes = -1);

    // GET url, handing a 2xx body to onChunk as it arrives; nothing of it is kept, the response carries only
    // its size (bodySize) and no body. The body of a non-2xx answer is not streamed: it is kept, up to 1 MiB,
    // as text in the BadResponseException.
    QCoro::Task<HttpResponse> getStreamed(QString url, ChunkSink onChunk, StreamStart onStart = {});

private:
    QCoro::Task<HttpResponse> send(QString url, ResponseType type, ChunkSink onChunk, qint64 maxBodyBytes,
                                   StreamStart onStart = {});

    ClientOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    HeaderList m_baseHeaders;
    RequestLogger m_logger;
    // Ends on destruction; a request still waiting then ends with RequestException (Cancelled) without
    // touching the client.
    LifetimeGuard m_alive;
};

} // namespace lorevane::http
