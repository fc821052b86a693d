// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/api_client.h"

#include <QDeadlineTimer>

#include "core/errors.h"
#include "core/http/http_errors.h"
#include "core/http/redirect_policy.h"
#include "core/pinned_strings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimeZone>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <utility>

namespace lorevane::http {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qint64 kErrorBodyLimit = 1024 * 1024;

using Reason = RequestException::Reason;

// Wakes the request's coroutine when its reply has news: headers, data, the end, its destruction, or the
// inactivity limit running out. The coroutine is always resumed from the event loop, never from inside one of
// the reply's own signal emissions, so it may abort or delete the reply freely.
class ReplyWatch : public std::enable_shared_from_this<ReplyWatch> {
public:
    static std::shared_ptr<ReplyWatch> attach(QNetworkReply* reply, std::chrono::milliseconds limit)
    {
        auto watch = std::shared_ptr<ReplyWatch>(new ReplyWatch(limit));
        const std::weak_ptr<ReplyWatch> weak = watch;
        const auto onData = [weak] {
            if (const auto w = weak.lock())
                w->activity();
        };
        const auto onEnd = [weak] {
            if (const auto w = weak.lock())
                w->notify();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onData);
        QObject::connect(reply, &QIODevice::readyRead, reply, onData);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, onData);
        QObject::connect(reply, &QNetworkReply::finished, reply, onEnd);
        QObject::connect(reply, &QObject::destroyed, onEnd);
        QObject::connect(watch->m_timer.get(), &QTimer::timeout, watch->m_timer.get(), [weak] {
            if (const auto w = weak.lock()) {
                w->m_timedOut = true;
                w->notify();
            }
        });
        watch->resumeTimer();
        return watch;
    }

    // Trivially destructible on purpose: GCC 12 destroys an awaiter temporary twice when the coroutine
    // suspends, so it must not own anything (the request's frame keeps the watch alive).
    struct Awaiter {
        ReplyWatch* watch;
        bool await_ready() noexcept { return std::exchange(watch->m_pending, false); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { watch->m_waiting = handle; }
        void await_resume() noexcept {}
    };

    // Completes at once when something happened since the last call, else at the next event.
    Awaiter next() { return Awaiter{this}; }

    // The consumer's own time does not count as network inactivity.
    void pauseTimer()
    {
        m_paused = true;
        m_timer->stop();
    }
    void resumeTimer()
    {
        m_paused = false;
        if (m_limit.count() > 0)
            m_timer->start(m_limit);
    }
    bool timedOut() const { return m_timedOut; }

private:
    explicit ReplyWatch(std::chrono::milliseconds limit)
        : m_timer(std::make_unique<QTimer>())
        , m_limit(limit)
    {
        m_timer->setSingleShot(true);
    }

    void activity()
    {
        if (!m_paused)
            resumeTimer();
        notify();
    }

    void notify()
    {
        m_pending = true;
        if (!m_waiting || m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = shared_from_this()] {
                self->m_scheduled = false;
                if (const auto handle = std::exchange(self->m_waiting, {})) {
                    self->m_pending = false;
                    handle.resume();
                }
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<QTimer> m_timer;
    std::chrono::milliseconds m_limit;
    std::coroutine_handle<> m_waiting;
    bool m_pending = false;
    bool m_scheduled = false;
    bool m_paused = false;
    bool m_timedOut = false;
};

// One request-response exchange, before redirects are judged.
struct Hop {
    int status = 0;
    HeaderList headers;
    QByteArray body; // empty when streamed
    qint64 received = 0;
    qint64 declaredLength = -1;
    QByteArray location;
};

// Failures below HTTP: connection, name resolution, TLS, a body cut short, a broken protocol. The other codes
// Qt sets mirror the response status, which is judged by itself.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The first Content-Encoding other than identity (compared without case or surrounding space; an empty one
// counts as identity), or an empty value when there is none.
QByteArray packedEncoding(const HeaderList& headers)
{
    for (const auto& [name, value] : headers) {
        if (name.compare(pinned::library::kContentEncodingHeader, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray coding = value.trimmed();
        if (!coding.isEmpty() && coding.compare(pinned::library::kIdentityEncoding, Qt::CaseInsensitive) != 0)
            return coding;
    }
    return {};
}

RequestException cancelled(const QUrl& url)
{
    return RequestException(Reason::Cancelled, pinned::error::kRequestCancelled, url);
}

QString typeName(ResponseType type)
{
    switch (type) {
    case ResponseType::Json:
        return pinned::log::kTypeJson;
    case ResponseType::Text:
        return pinned::log::kTypeText;
    case ResponseType::Bytes:
        return pinned::log::kTypeBytes;
    }
    return {};
}

RequestException tooLarge(qint64 limit, const QUrl& url, qint64 held)
{
    RequestException error(Reason::TooLarge, QString(pinned::error::kAnswerTooLarge).arg(limit), url);
    error.setBytesHeld(held);
    return error;
}

QCoro::Task<Hop> fetchOnce(QNetworkAccessManager* network, QNetworkRequest request,
                           std::chrono::milliseconds limit, const ChunkSink* sink, const StreamStart* start,
                           Lifetime alive, qint64 maxBody, QDeadlineTimer deadline,
                           std::chrono::milliseconds deadlineLength, qint64 readBuffer)
{
    const QUrl url = request.url();
    QPointer<QNetworkReply> reply = network->get(request);
    // Without a bound Qt reads whatever the server sends, however fast, and a cap checked only where the body
    // is taken comes after gigabytes.
    reply->setReadBufferSize(readBuffer);
    const auto watch = ReplyWatch::attach(reply, limit);
    const auto release = qScopeGuard([&reply] {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    });

    Hop hop;
    bool statusKnown = false;
    bool started = false;
    const auto readStatus = [&] {
        if (statusKnown)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        statusKnown = true;
        hop.status = status.toInt();
        hop.headers = reply->rawHeaderPairs();
        hop.location = findHeader(hop.headers, "location");
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        hop.declaredLength = length.isValid() ? length.toLongLong() : -1;
        // Nothing unpacks bodies (see send): one packed all the same would be parsed, or stored as a book, in its
        // packed form. Refused here, before any of it is taken, kept or handed to a consumer.
        if (isSuccess(hop.status)) {
            if (const QByteArray coding = packedEncoding(hop.headers); !coding.isEmpty()) {
                throw RequestException(Reason::Encoded,
                                       QString(pinned::error::kBodyEncoded).arg(QString::fromLatin1(coding)),
                                       url);
            }
        }
    };

    for (;;) {
        co_await watch->next();
        if (!alive || !reply)
            throw cancelled(url);
        if (watch->timedOut()) {
            throw RequestException(
                Reason::Timeout, QString(pinned::error::kNothingReceived).arg(qlonglong(limit.count())), url);
        }
        if (deadline.hasExpired()) {
            throw RequestException(
                Reason::Timeout,
                QString(pinned::error::kRequestTooLong).arg(qlonglong(deadlineLength.count())), url);
        }
        readStatus();
        // What is kept of the body, taken or still in Qt's buffer, is held to the cap before any more is read.
        const bool bodyKept = !(sink && statusKnown && isSuccess(hop.status)) &&
                              !(statusKnown && isRedirectStatus(hop.status) && !hop.location.isEmpty());
        if (maxBody >= 0 && bodyKept &&
            ((statusKnown && hop.declaredLength > maxBody) ||
             hop.body.size() + reply->bytesAvailable() > maxBody))
            throw tooLarge(maxBody, url, hop.body.size() + reply->bytesAvailable());
        if (sink && start && *start && statusKnown && isSuccess(hop.status) && !started) {
            started = true;
            (*start)(hop.declaredLength);
        }
        while (reply->bytesAvailable() > 0) {
            QByteArray chunk = reply->read(kChunkBytes);
            hop.received += chunk.size();
            if (sink && statusKnown && isSuccess(hop.status)) {
                watch->pauseTimer();
                co_await (*sink)(std::move(chunk));
                if (!alive || !reply)
                    throw cancelled(url);
                watch->resumeTimer();
            } else if (statusKnown && isRedirectStatus(hop.status) && !hop.location.isEmpty()) {
                // A redirect's own body is never used.
            } else if (!sink || hop.body.size() < kErrorBodyLimit) {
                hop.body += chunk;
                if (maxBody >= 0 && hop.body.size() > maxBody)
                    throw tooLarge(maxBody, url, hop.body.size() + reply->bytesAvailable());
            }
        }
        if (reply->isFinished())
            break;
    }

    readStatus();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (!statusKnown || isTransportError(error)))
        throw RequestException(Reason::Network, reply->errorString(), url);
    if (!statusKnown)
        throw RequestException(Reason::Network, pinned::error::kNoHttpResponse, url);
    // A connection that closes early can end without an error from Qt (it may even retry and report an empty
    // body): a body shorter or longer than its declared length is a failed transfer, never a success. Bodies are
    // never unpacked (see send), so their sizes always compare.
    if (isSuccess(hop.status) && hop.declaredLength >= 0 && hop.received != hop.declaredLength) {
        throw RequestException(
            Reason::Network, QString(pinned::error::kBodyCutShort).arg(hop.received).arg(hop.declaredLength),
            url);
    }
    co_return hop;
}

} // namespace

QDateTime parseHttpDate(const QByteArray& value)
{
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (date.isValid())
        date.setTimeZone(QTimeZone::utc());
    return date;
}

ApiClient::ApiClient(ClientOptions options)
    : m_options(options)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setAutoDeleteReplies(false);
}

ApiClient::~ApiClient() = default;

void ApiClient::setBaseHeader(const QByteArray& name, const QByteArray& value)
{
    if (value.contains('\r') || value.contains('\n') || value.contains('\0')) {
        throw FormatException(QString(pinned::error::kBadHeaderValue).arg(QString::fromLatin1(name)));
    }
    for (auto& header : m_baseHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_baseHeaders.append({name, value});
}

void ApiClient::addLogSecret(const QString& value) { m_logger.addSecret(value); }

QCoro::Task<HttpResponse> ApiClient::get(QString url, ResponseType type, qint64 maxBodyBytes)
{
    return send(std::move(url), type, ChunkSink(), maxBodyBytes);
}

void ApiClient::abortAll()
{
    // Replies are children of the access manager until their request lets go of them.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        if (!reply->isFinished())
            reply->abort();
    }
}

QCoro::Task<HttpResponse> ApiClient::getStreamed(QString url, ChunkSink onChunk, StreamStart onStart)
{
    if (!onChunk)
        onChunk = [](QByteArray) -> QCoro::Task<> { co_return; };
    return send(std::move(url), ResponseType::Bytes, std::move(onChunk), -1, std::move(onStart));
}

QCoro::Task<HttpResponse> ApiClient::send(QString urlText, ResponseType type, ChunkSink onChunk,
                                          qint64 maxBodyBytes, StreamStart onStart)
{
    const Lifetime alive = m_alive.lifetime();
    const bool streamed = bool(onChunk);
    const std::chrono::milliseconds deadlineLength = streamed ? m_options.streamDeadline : m_options.deadline;
    const QDeadlineTimer deadline =
        deadlineLength.count() > 0 ? QDeadlineTimer(deadlineLength) : QDeadlineTimer(QDeadlineTimer::Forever);
    const QString method = pinned::log::kMethodGet;
    const QUrl first(urlText, QUrl::TolerantMode);
    m_logger.request({method, first, streamed ? QString(pinned::log::kTypeStream) : typeName(type),
                      m_options.maxRedirects, m_options.inactivityLimit, m_baseHeaders});

    std::optional<HttpResponse> answered;
    QString bodyText;
    try {
        if (!isHttpAddress(first)) {
            throw RequestException(Reason::InvalidUrl, pinned::error::kNotHttpAddress, first);
        }
        QUrl current = first;
        QList<QUrl> followed;
        for (;;) {
            QNetworkRequest request(current);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            // Bodies as they were sent: Qt unpacks the encodings it asked for itself on the UI thread, a compressed
            // endless body stalled it for a quarter of a second and then hung, and an unpacked size says nothing
            // about what crossed the wire. Asking for "identity" turns its unpacking off for whatever comes.
            request.setRawHeader(pinned::library::kAcceptEncodingHeader, pinned::library::kIdentityEncoding);
            if (sameOrigin(first, current)) {
                for (const auto& [name, value] : std::as_const(m_baseHeaders))
                    request.setRawHeader(name, value);
            }
            Hop hop = co_await fetchOnce(m_network.get(), request, m_options.inactivityLimit,
                                         streamed ? &onChunk : nullptr, &onStart, alive, maxBodyBytes,
                                         deadline, deadlineLength, m_options.readBufferBytes);
            if (m_options.serverTime)
                if (const QDateTime date = parseHttpDate(findHeader(hop.headers, "date")); date.isValid())
                    m_options.serverTime(date);

            if (isRedirectStatus(hop.status) && !hop.location.isEmpty()) {
                const QUrl next = current.resolved(QUrl(QString::fromUtf8(hop.location), QUrl::TolerantMode));
                if (followed.size() >= m_options.maxRedirects) {
                    throw RequestException(
                        Reason::TooManyRedirects,
                        QString(pinned::error::kTooManyRedirects).arg(m_options.maxRedirects), current);
                }
                const RedirectVerdict verdict = judgeRedirect(first, current, next);
                if (verdict == RedirectVerdict::RefuseDowngrade) {
                    throw RequestException(Reason::RefusedRedirect,
                                           QString(pinned::error::kRedirectToHttp).arg(next.toString()),
                                           current);
                }
                if (verdict == RedirectVerdict::RefuseTarget) {
                    throw RequestException(Reason::RefusedRedirect,
                                           QString(pinned::error::kRedirectRefused).arg(next.toString()),
                                           current);
                }
                m_logger.redirect(hop.status, next, verdict == RedirectVerdict::Follow);
                followed.append(next);
                current = next;
                continue;
            }

            const bool success = isSuccess(hop.status);
            const bool bodyStreamed = streamed && success;
            // A streamed request's error body is kept as text: it is a message, not book content.
            const ResponseType decodeAs = streamed ? ResponseType::Text : type;
            HttpResponse response;
            response.url = current;
            response.redirects = followed;
            response.statusCode = hop.status;
            response.headers = hop.headers;
            response.bodySize = hop.received;
            bodyText =
                bodyLogText(decodeAs, bodyStreamed, hop.body, bodyStreamed ? hop.received : hop.body.size());
            answered = response;

            if (success) {
                if (!bodyStreamed) {
                    response.body = co_await decodeBody(decodeAs, response.header("content-type"), hop.body,
                                                        hop.declaredLength, m_options.offThreadJsonBytes);
                    if (!alive)
                        throw cancelled(current);
                }
                m_logger.response(first, response, bodyText);
                co_return std::move(response);
            }

            bool decoded = false;
            try {
                response.body = co_await decodeBody(decodeAs, response.header("content-type"), hop.body,
                                                    hop.declaredLength, m_options.offThreadJsonBytes);
                decoded = true;
            } catch (const FormatException&) {
                // A broken error body must not hide the status.
            }
            if (!alive)
                throw cancelled(current);
            if (!decoded)
                response.body = decodeUtf8Lenient(hop.body);
            answered = response;
            throw BadResponseException(std::move(response));
        }
    } catch (...) {
        if (alive) {
            m_logger.failure(method, first, describeError(std::current_exception()),
                             answered ? &*answered : nullptr, bodyText);
        }
        throw;
    }
}

} // namespace lorevane::http
