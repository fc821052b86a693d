#pragma once

#include "core/lifetime_guard.h"

#include "core/config.h"
#include "core/http/api_client.h"
#include "core/models/borrow_response.h"
#include "core/store/book_keys.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace lorevane {

class AppDirectories;
class SecureStore;

// Client of the library's JSON API. Each instance owns its own HTTP client; before every request it puts the
// reader's sign-in token and identity headers on that client (setAuthToken). Making an instance does no
// input or output. Failures reach the caller unchanged, except status 401 on the borrow list.
//
// The book store operations (isBookDownloaded, downloadAndEncryptPdf, decryptPdf) need the documents
// directory: they fail when the service was made without one.
class BookService {
public:
    BookService(const Config& config, SecureStore& storage, http::ClientOptions options = {});
    BookService(const Config& config, SecureStore& storage, AppDirectories& directories,
                http::ClientOptions options = {});
    ~BookService();
    BookService(const BookService&) = delete;
    BookService& operator=(const BookService&) = delete;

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

    // The content request on its own, for callers outside this class: setAuthToken, then
    // GET apiBaseUrl + "api/get-content/" + readToken with the PDF body handed to onChunk as it arrives; the
    // book is never held whole in memory. Returns the number of bytes received.
    QCoro::Task<qint64> streamContent(QString readToken, http::ChunkSink onChunk);

    // True when the book's key and IV are stored and its encrypted file exists (all three asked, in this order).
    QCoro::Task<bool> isBookDownloaded(QString contentCode);
    // Downloads the book and stores it encrypted under a new key and IV, unless it is present already. The body
    // streams through the cipher into a temporary file that replaces the book file atomically at the end; an
    // old book file is removed before the new key pair is written, so no old file ever sits under a new key.
    // cancelled, when given, is asked between pieces; answering true aborts the download. A book that would
    // not leave the free-space margin on the disk (by its declared length, or as it grows) is refused with
    // FileSystemException. The book's index is then kept beside it (store::bookIndexPath), so that opening it
    // makes no pass over the file.
    QCoro::Task<> downloadAndEncryptPdf(QString readToken, QString contentCode,
                                        std::function<bool()> cancelled = {});
    // Keeps the index of a stored book that has none (one stored by an earlier version), off the UI thread, so
    // that even its first opening makes no pass over the file. Nothing happens when the index is there or the
    // book is not stored; fails as decryptPdf does when its keys are missing, and with the pass's errors.
    QCoro::Task<> keepIndexIfMissing(QString contentCode);
    // The book's PDF bytes, decrypted in memory off the UI thread; nothing is written in clear. Fails with
    // Exception("Encryption keys not found for file: " + code) when the key or IV is missing.
    QCoro::Task<QByteArray> decryptPdf(QString contentCode);
    // The same book for the viewer, as a read-only random-access device (store::BookFileDevice) that decrypts
    // only what is read: the book is never whole in memory. Checked and indexed off the UI thread (the index
    // kept beside the book is taken when it is this file's); fails as decryptPdf does.
    QCoro::Task<std::unique_ptr<QIODevice>> openPdf(QString contentCode);
    const http::ApiClient& client() const { return *m_client; }
    // Aborts this service's requests in flight (a sign-out does not wait behind a stalled download).
    void abortRequests();

private:
    // Reads "auth_token"; when there is one, sets "Authorization" ("Bearer " + token), a fresh "uuid", then
    // "uid2" and "uid" (the token's user code) on the client. No token: the headers stay as they are. A token
    // that does not decode fails with JwtService's error after Authorization and uuid were set.
    QCoro::Task<> setAuthToken();
    static void applyIdentity(http::ApiClient& client, const QString& token);
    // The book's stored key and IV, and its file's path; fails as decryptPdf does when either is missing.
    QCoro::Task<std::pair<QString, store::BookKeys>> bookFileAndKeys(QString contentCode);

    // GET apiBaseUrl + "api/get-content/" + readToken, streamed; no setAuthToken of its own.
    QCoro::Task<http::HttpResponse> requestContent(QString readToken, http::ChunkSink onChunk,
                                                   http::StreamStart onStart = {});

    std::unique_ptr<http::ApiClient> m_client;
    std::unique_ptr<http::ApiClient> m_anonymousClient; // covers on other origins
    SecureStore& m_storage;
    AppDirectories* m_directories = nullptr;
    QString documentsDirectory() const;
    QString m_apiBaseUrl;
    // Ends on destruction: a call still waiting on the store then fails instead of touching a dead service.
    LifetimeGuard m_alive;
};

} // namespace lorevane
