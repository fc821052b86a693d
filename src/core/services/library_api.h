// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/lifetime_guard.h"

#include "core/config.h"
#include "core/http/api_client.h"
#include "core/models/borrow_response.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace lorevane {

class SecureStore;

// Client of the library's JSON API. Each instance owns its own HTTP client; before every request it puts the
// reader's sign-in token and identity headers on that client (setAuthToken). Making an instance does no
// input or output. Failures reach the caller unchanged, except status 401 on the borrow list.
class LibraryApi {
public:
    LibraryApi(const Config& config, SecureStore& storage, http::ClientOptions options = {});
    ~LibraryApi();
    LibraryApi(const LibraryApi&) = delete;
    LibraryApi& operator=(const LibraryApi&) = delete;

    // GET apiBaseUrl + "api/borrow-list"; the body must be a JSON object and is read by
    // BorrowResponse::fromJson. On status 401 from the API's origin "auth_token" is deleted from the secure
    // store and the call fails with Exception("Unauthorized access"); every other failure (also a 401 from
    // another origin after a redirect, which never received the token) passes on and leaves the token in
    // place.
    QCoro::Task<BorrowResponse> getBorrowList();

    // GET apiBaseUrl + "api/read-content/" + contentCode (appended as it is); the text at "data" → "token".
    // Throws FormatException when the body has no such text; every request failure, 401 included, passes on.
    QCoro::Task<QString> getReadToken(QString contentCode);

    // GET of a full address (a record's cover address) asking for bytes. An empty or relative address fails.
    // The sign-in token and identity headers go only to the API's origin; another origin gets a request
    // without them, and an http address is refused while the API is on https.
    QCoro::Task<QByteArray> downloadFile(QString url);

    // Asks the library whether it accepts a token that is not stored (one that a link brings): the borrow list
    // with that token's identity. Succeeds on a 2xx JSON object; fails with the request's error otherwise.
    // Nothing is stored or removed either way.
    QCoro::Task<> checkToken(QString token);

    // The content request with the reader's identity: setAuthToken, then requestContent. The book is never
    // held whole in memory. Returns the number of bytes received.
    QCoro::Task<qint64> streamContent(QString readToken, http::ChunkSink onChunk);

    // Reads "auth_token"; when there is one, sets "Authorization" ("Bearer " + token), a fresh "uuid", then
    // "uid2" and "uid" (the token's user code) on the client. No token: the headers stay as they are. A token
    // that does not decode fails with JwtService's error after Authorization and uuid were set.
    QCoro::Task<> setAuthToken();
    // GET apiBaseUrl + "api/get-content/" + readToken with the PDF body handed to onChunk as it arrives, and its
    // declared length to onStart first. No setAuthToken of its own: a download that must not write anything
    // before the identity is known to decode calls setAuthToken first, and this one after its own steps.
    QCoro::Task<http::HttpResponse> requestContent(QString readToken, http::ChunkSink onChunk,
                                                   http::StreamStart onStart = {});

    const http::ApiClient& client() const { return *m_client; }
    // Aborts this client's requests in flight (a sign-out does not wait behind a stalled download).
    void abortRequests();

private:
    static void applyIdentity(http::ApiClient& client, const QString& token);

    std::unique_ptr<http::ApiClient> m_client;
    std::unique_ptr<http::ApiClient> m_anonymousClient; // covers on other origins
    SecureStore& m_storage;
    QString m_apiBaseUrl;
    // Ends on destruction: a call still waiting on the store then fails instead of touching a dead client.
    LifetimeGuard m_alive;
};

} // namespace lorevane
