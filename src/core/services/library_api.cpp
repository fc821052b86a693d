// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/library_api.h"

#include "core/errors.h"
#include "core/form_query.h"
#include "core/http/http_errors.h"
#include "core/http/redirect_policy.h"
#include "core/pinned_strings.h"
#include "core/ports/secure_store.h"
#include "core/secure_uuid.h"
#include "core/services/jwt_service.h"
#include "core/store/store_layout.h"

namespace lorevane {

namespace {

// Sends the library's requests under the stored reader's identity and checks the shape of the JSON
// that comes back. The borrow list, read token and content requests share m_client, whose headers
// setAuthToken refreshes from the secure store; requestContent leaves that step to its caller. A
// token under test and covers from foreign origins go through separate clients, so the stored
// identity does not travel with them. setAuthToken can outlast this object while it waits on the
// store, so it tests a lifetime before it touches the client again.
void ensureAlive(const Lifetime& alive)
{
    if (!alive)
        throw Exception(pinned::error::kLibraryApiClosed);
}

// The result points into response, which must stay alive while it is used. get_if gives null when
// the body holds another kind, and that is refused just as a JSON array is.
const Json& requireJsonObject(const http::HttpResponse& response, const char* what)
{
    const Json* json = std::get_if<Json>(&response.body);
    if (!json || !json->is_object())
        throw FormatException(QString(pinned::error::kNotJsonObject).arg(QLatin1String(what)));
    return *json;
}

// What an answer of each kind may weigh at most: far above any real one, far below what would hurt.
constexpr qint64 kBorrowListMaxBytes = 16 * 1024 * 1024;
constexpr qint64 kReadTokenMaxBytes = 1024 * 1024;
constexpr qint64 kCoverMaxBytes = 8 * 1024 * 1024;

} // namespace

LibraryApi::LibraryApi(const Config& config, SecureStore& storage, http::ClientOptions options)
    : m_client(std::make_unique<http::ApiClient>(options))
    , m_storage(storage)
    , m_apiBaseUrl(config.apiBaseUrl())
{
}

// Members are destroyed in reverse order of declaration, so m_alive ends first, while both clients
// still exist.
LibraryApi::~LibraryApi() = default;

QCoro::Task<> LibraryApi::setAuthToken()
{
    // Taken before the wait: afterwards this object, and m_alive with it, may be gone.
    const Lifetime alive = m_alive.lifetime();
    const std::optional<QString> token = co_await m_storage.read(store::authTokenKey());
    ensureAlive(alive);
    if (!token)
        co_return;

    applyIdentity(*m_client, *token);
}

void LibraryApi::applyIdentity(http::ApiClient& client, const QString& token)
{
    client.addLogSecret(token);
    client.setBaseHeader(pinned::library::kAuthorizationHeader,
                         (pinned::library::kBearerPrefix + token).toUtf8());
    client.setBaseHeader(pinned::library::kUuidHeader, secureUuidV4().toLatin1());
    // This can throw. uid2 and uid then keep their earlier values, while Authorization is already
    // the new one.
    const QByteArray userCode = JwtService::decode(token).toUtf8();
    client.setBaseHeader(pinned::library::kUid2Header, userCode);
    client.setBaseHeader(pinned::library::kUidHeader, userCode);
}

// Reaches the two member clients only; the one checkToken makes for itself runs on. The anonymous
// client does not exist until the first cover from a foreign origin.
void LibraryApi::abortRequests()
{
    m_client->abortAll();
    if (m_anonymousClient)
        m_anonymousClient->abortAll();
}

QCoro::Task<> LibraryApi::checkToken(QString token)
{
    // A client of its own: the usual one keeps the stored reader's identity, and a 401 here says
    // nothing about the stored token.
    auto client = std::make_unique<http::ApiClient>(m_client->options());
    applyIdentity(*client, token);
    // The client belongs to this coroutine's frame, so it lasts until the answer is in, and no
    // member is used after the wait.
    const http::HttpResponse response = co_await client->get(m_apiBaseUrl + pinned::library::kBorrowListPath,
                                                             http::ResponseType::Json, kBorrowListMaxBytes);
    requireJsonObject(response, pinned::error::kBorrowListAnswer);
}

QCoro::Task<BorrowResponse> LibraryApi::getBorrowList()
{
    const Lifetime alive = m_alive.lifetime();
    // co_await is not allowed inside a catch handler, so the handler rethrows everything except
    // the API's own 401 and lets that one fall out to the removal below. A 500, for example,
    // leaves from the handler.
    try {
        co_await setAuthToken();
        const http::HttpResponse response = co_await m_client->get(
            m_apiBaseUrl + pinned::library::kBorrowListPath, http::ResponseType::Json, kBorrowListMaxBytes);
        co_return BorrowResponse::fromJson(requireJsonObject(response, pinned::error::kBorrowListAnswer));
    } catch (const http::BadResponseException& e) {
        // A 401 from another origin (after a redirect) comes from a server that never saw the token, so it
        // says nothing about the token.
        if (e.statusCode() != 401 || !http::sameOrigin(e.response().url, QUrl(m_apiBaseUrl)))
            throw;
    }
    // Only status 401 from the API gets here: the stored token is no longer accepted.
    ensureAlive(alive);
    co_await m_storage.remove(store::authTokenKey());
    throw Exception(pinned::error::kUnauthorized);
}

QCoro::Task<QString> LibraryApi::getReadToken(QString contentCode)
{
    co_await setAuthToken();
    const http::HttpResponse response = co_await m_client->get(
        m_apiBaseUrl + pinned::library::kReadContentPath + formquery::encodePathSegment(contentCode),
        http::ResponseType::Json, kReadTokenMaxBytes);
    const Json& body = requireJsonObject(response, pinned::error::kReadTokenAnswer);
    const auto data = body.find(pinned::library::kAnswerData);
    // A missing key gives end(), which must be ruled out before the iterator is dereferenced.
    if (data == body.end() || !data->is_object())
        throw FormatException(pinned::error::kReadTokenWithoutData);
    const auto token = data->find(pinned::library::kReadToken);
    if (token == data->end() || !token->is_string())
        throw FormatException(pinned::error::kReadTokenWithoutToken.toString());
    const auto& text = token->get_ref<const std::string&>();
    const QString readToken = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Registered before the caller receives it, because requestContent makes it part of the
    // request's address.
    m_client->addLogSecret(readToken);
    co_return readToken;
}

QCoro::Task<QByteArray> LibraryApi::downloadFile(QString url)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QUrl api(m_apiBaseUrl);
    if (!http::isHttpAddress(address)) {
        throw http::RequestException(http::RequestException::Reason::InvalidUrl,
                                     pinned::error::kNotHttpAddress, address);
    }
    // With the API on https, an http cover is refused even on the API's own host; with the API on
    // http, both schemes pass.
    if (api.scheme() == u"https" && address.scheme() != u"https") {
        throw http::RequestException(http::RequestException::Reason::RefusedRedirect,
                                     pinned::error::kHttpAddressRefused, address);
    }
    // The reader's identity goes to the library's API origin only; a cover hosted anywhere else is fetched
    // as any visitor would fetch it.
    if (!http::sameOrigin(address, api)) {
        // Made for the first foreign cover and reused for later ones. applyIdentity must not be
        // called on it, or the token would reach other hosts.
        if (!m_anonymousClient)
            m_anonymousClient = std::make_unique<http::ApiClient>(m_client->options());
        http::HttpResponse response =
            co_await m_anonymousClient->get(url, http::ResponseType::Bytes, kCoverMaxBytes);
        co_return std::get<QByteArray>(std::move(response.body));
    }
    co_await setAuthToken();
    http::HttpResponse response = co_await m_client->get(url, http::ResponseType::Bytes, kCoverMaxBytes);
    // response is not const, so the bytes are moved out instead of copied.
    co_return std::get<QByteArray>(std::move(response.body));
}

QCoro::Task<qint64> LibraryApi::streamContent(QString readToken, http::ChunkSink onChunk)
{
    // Has to finish first, since requestContent sends whatever headers the client holds at that
    // moment.
    co_await setAuthToken();
    const http::HttpResponse response = co_await requestContent(readToken, std::move(onChunk));
    co_return response.bodySize;
}

// Not a coroutine: it registers the secret during the call itself and hands back getStreamed's
// task.
QCoro::Task<http::HttpResponse> LibraryApi::requestContent(QString readToken, http::ChunkSink onChunk,
                                                           http::StreamStart onStart)
{
    m_client->addLogSecret(readToken);
    return m_client->getStreamed(m_apiBaseUrl + pinned::library::kGetContentPath + readToken,
                                 std::move(onChunk), std::move(onStart));
}

} // namespace lorevane
