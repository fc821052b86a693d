#include "core/services/book_service.h"

#include "core/errors.h"
#include "core/form_query.h"
#include "core/http/http_errors.h"
#include "core/http/redirect_policy.h"
#include "core/ports/app_directories.h"
#include "core/ports/secure_store.h"
#include "core/run_in_background.h"
#include "core/secure_uuid.h"
#include "core/services/jwt_service.h"
#include "core/store/atomic_file.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_file_writer.h"
#include "core/store/book_keys.h"
#include "core/store/store_layout.h"

#include <QDir>
#include <QFile>

namespace lorevane {

namespace {

// How often a growing book is checked against the disk's free space.
constexpr qint64 kRoomCheckBytes = qint64(32) << 20;

void ensureAlive(const Lifetime& alive)
{
    if (!alive)
        throw Exception(QStringLiteral("The book service was closed"));
}

const Json& requireJsonObject(const http::HttpResponse& response, const char* what)
{
    const Json* json = std::get_if<Json>(&response.body);
    if (!json || !json->is_object())
        throw FormatException(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
    return *json;
}

// What an answer of each kind may weigh at most: far above any real one, far below what would hurt.
constexpr qint64 kBorrowListMaxBytes = 16 * 1024 * 1024;
constexpr qint64 kReadTokenMaxBytes = 1024 * 1024;
constexpr qint64 kCoverMaxBytes = 8 * 1024 * 1024;

} // namespace

BookService::BookService(const Config& config, SecureStore& storage, http::ClientOptions options)
    : m_client(std::make_unique<http::ApiClient>(options))
    , m_storage(storage)
    , m_apiBaseUrl(config.apiBaseUrl())
{
}

BookService::BookService(const Config& config, SecureStore& storage, AppDirectories& directories,
                         http::ClientOptions options)
    : BookService(config, storage, options)
{
    m_directories = &directories;
}

BookService::~BookService() = default;

QString BookService::documentsDirectory() const
{
    if (!m_directories)
        throw PlatformException(QStringLiteral("MissingPlatformDirectory"),
                                QStringLiteral("this service has no documents directory"));
    return m_directories->documentsDirectory();
}

QCoro::Task<> BookService::setAuthToken()
{
    const Lifetime alive = m_alive.lifetime();
    const std::optional<QString> token = co_await m_storage.read(store::authTokenKey());
    ensureAlive(alive);
    if (!token)
        co_return;

    applyIdentity(*m_client, *token);
}

void BookService::applyIdentity(http::ApiClient& client, const QString& token)
{
    client.addLogSecret(token);
    client.setBaseHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());
    client.setBaseHeader("uuid", secureUuidV4().toLatin1());
    const QByteArray userCode = JwtService::decode(token).toUtf8();
    client.setBaseHeader("uid2", userCode);
    client.setBaseHeader("uid", userCode);
}

void BookService::abortRequests()
{
    m_client->abortAll();
    if (m_anonymousClient)
        m_anonymousClient->abortAll();
}

QCoro::Task<> BookService::checkToken(QString token)
{
    // A client of its own: the service's client keeps the stored reader's identity, and a 401 here says
    // nothing about the stored token.
    auto client = std::make_unique<http::ApiClient>(m_client->options());
    applyIdentity(*client, token);
    const http::HttpResponse response = co_await client->get(m_apiBaseUrl + QStringLiteral("api/borrow-list"),
                                                             http::ResponseType::Json, kBorrowListMaxBytes);
    requireJsonObject(response, "The borrow list");
}

QCoro::Task<BorrowResponse> BookService::getBorrowList()
{
    const Lifetime alive = m_alive.lifetime();
    try {
        co_await setAuthToken();
        const http::HttpResponse response = co_await m_client->get(
            m_apiBaseUrl + QStringLiteral("api/borrow-list"), http::ResponseType::Json, kBorrowListMaxBytes);
        co_return BorrowResponse::fromJson(requireJsonObject(response, "The borrow list"));
    } catch (const http::BadResponseException& e) {
        // A 401 from another origin (after a redirect) comes from a server that never saw the token, so it
        // says nothing about the token.
        if (e.statusCode() != 401 || !http::sameOrigin(e.response().url, QUrl(m_apiBaseUrl)))
            throw;
    }
    // Only status 401 from the API gets here: the stored token is no longer accepted.
    ensureAlive(alive);
    co_await m_storage.remove(store::authTokenKey());
    throw Exception(QStringLiteral("Unauthorized access"));
}

QCoro::Task<QString> BookService::getReadToken(QString contentCode)
{
    co_await setAuthToken();
    const http::HttpResponse response = co_await m_client->get(
        m_apiBaseUrl + QStringLiteral("api/read-content/") + formquery::encodePathSegment(contentCode),
        http::ResponseType::Json, kReadTokenMaxBytes);
    const Json& body = requireJsonObject(response, "The read-token answer");
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        throw FormatException(QStringLiteral("The read-token answer has no \"data\" object"));
    const auto token = data->find("token");
    if (token == data->end() || !token->is_string())
        throw FormatException(QStringLiteral("The read-token answer has no text at \"data\" → \"token\""));
    const auto& text = token->get_ref<const std::string&>();
    const QString readToken = QString::fromUtf8(text.data(), qsizetype(text.size()));
    m_client->addLogSecret(readToken);
    co_return readToken;
}

QCoro::Task<QByteArray> BookService::downloadFile(QString url)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QUrl api(m_apiBaseUrl);
    if (!http::isHttpAddress(address)) {
        throw http::RequestException(http::RequestException::Reason::InvalidUrl,
                                     QStringLiteral("Not an absolute http or https address"), address);
    }
    if (api.scheme() == u"https" && address.scheme() != u"https") {
        throw http::RequestException(http::RequestException::Reason::RefusedRedirect,
                                     QStringLiteral("Refused an http address: the library is on https"),
                                     address);
    }
    // The reader's identity goes to the library's API origin only; a cover hosted anywhere else is fetched
    // as any visitor would fetch it.
    if (!http::sameOrigin(address, api)) {
        if (!m_anonymousClient)
            m_anonymousClient = std::make_unique<http::ApiClient>(m_client->options());
        http::HttpResponse response =
            co_await m_anonymousClient->get(url, http::ResponseType::Bytes, kCoverMaxBytes);
        co_return std::get<QByteArray>(std::move(response.body));
    }
    co_await setAuthToken();
    http::HttpResponse response = co_await m_client->get(url, http::ResponseType::Bytes, kCoverMaxBytes);
    co_return std::get<QByteArray>(std::move(response.body));
}

QCoro::Task<qint64> BookService::streamContent(QString readToken, http::ChunkSink onChunk)
{
    co_await setAuthToken();
    const http::HttpResponse response = co_await requestContent(readToken, std::move(onChunk));
    co_return response.bodySize;
}

QCoro::Task<http::HttpResponse> BookService::requestContent(QString readToken, http::ChunkSink onChunk,
                                                            http::StreamStart onStart)
{
    m_client->addLogSecret(readToken);
    return m_client->getStreamed(m_apiBaseUrl + QStringLiteral("api/get-content/") + readToken,
                                 std::move(onChunk), std::move(onStart));
}

QCoro::Task<bool> BookService::isBookDownloaded(QString contentCode)
{
    const Lifetime alive = m_alive.lifetime();
    const bool hasKey = co_await m_storage.containsKey(store::encryptKeyKey(contentCode));
    if (!alive)
        throw Exception(QStringLiteral("the book service is gone"));
    const bool hasIv = co_await m_storage.containsKey(store::encryptIvKey(contentCode));
    if (!alive)
        throw Exception(QStringLiteral("the book service is gone"));
    const bool hasFile = QFile::exists(store::bookFilePath(documentsDirectory(), contentCode));
    co_return (hasKey && hasIv && hasFile);
}

QCoro::Task<> BookService::downloadAndEncryptPdf(QString readToken, QString contentCode,
                                                 std::function<bool()> cancelled)
{
    const Lifetime alive = m_alive.lifetime();
    auto requireAlive = [&alive] {
        if (!alive)
            throw Exception(QStringLiteral("the book service is gone"));
    };
    if (co_await isBookDownloaded(contentCode))
        co_return;
    requireAlive();
    co_await setAuthToken();
    requireAlive();

    // A disk without even the margin free gets no new keys and no request.
    const QString documents = documentsDirectory();
    AppDirectories* directories = m_directories;
    store::requireRoom(documents, 0, directories->availableBytes(documents));

    // The path is checked, and an old file removed, before a new key pair is written: a crash after the
    // write must not leave an old file that would count as downloaded under keys that do not open it.
    // The deletion is synced to disk first, or a power loss could bring the old file back under the new keys.
    const QString target = store::bookFilePath(documents, contentCode);
    const QString indexPath = store::bookIndexPath(documents, contentCode);
    if (QFile::exists(target)) {
        // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
        QCoro::Task<> removing = runInBackground([target] { store::removeFileDurably(target); });
        co_await std::move(removing);
        requireAlive();
    }
    // The old book's index could not pass for the new one's (other keys); it goes so as not to linger.
    QFile::remove(indexPath);

    const store::BookKeys keys = store::BookKeys::generate();
    co_await m_storage.write(store::encryptKeyKey(contentCode), keys.keyBase64());
    requireAlive();
    co_await m_storage.write(store::encryptIvKey(contentCode), keys.ivBase64());
    requireAlive();

    auto writer = std::make_shared<store::BookFileWriter>(target, keys);
    std::exception_ptr failure;
    try {
        // Named first: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
        // The declared length is checked against the disk before any byte is stored; a body without one (or
        // longer than it said) is checked again as it grows.
        auto received = std::make_shared<qint64>(0);
        http::StreamStart start = [documents, directories](qint64 declared) {
            if (declared >= 0)
                store::requireRoom(documents, store::storedSizeBound(declared),
                                   directories->availableBytes(documents));
        };
        http::ChunkSink sink = [writer, cancelled, received, documents,
                                directories](QByteArray chunk) -> QCoro::Task<> {
            if (cancelled && cancelled())
                throw Exception(QStringLiteral("the download was cancelled"));
            const qint64 before = *received;
            *received += chunk.size();
            if (before / kRoomCheckBytes != *received / kRoomCheckBytes)
                store::requireRoom(documents, store::storedSizeBound(kRoomCheckBytes),
                                   directories->availableBytes(documents));
            co_await writer->write(std::move(chunk));
        };
        co_await requestContent(readToken, std::move(sink), std::move(start));
        if (cancelled && cancelled())
            throw Exception(QStringLiteral("the download was cancelled"));
        co_await writer->finish();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await writer->abort();
        std::rethrow_exception(failure);
    }
    // The index is kept now, while the file is still in the page cache, so that even the first opening of a big
    // book skips the pass over it. Without it that opening makes it, so a failure here loses nothing.
    QCoro::Task<> indexing = runInBackground([target, keys, indexPath] {
        try {
            store::keepBookFileIndex(target, keys, indexPath);
        } catch (const Error&) {
        }
    });
    co_await std::move(indexing);
}

QCoro::Task<std::pair<QString, store::BookKeys>> BookService::bookFileAndKeys(QString contentCode)
{
    const Lifetime alive = m_alive.lifetime();
    const std::optional<QString> key = co_await m_storage.read(store::encryptKeyKey(contentCode));
    if (!alive)
        throw Exception(QStringLiteral("the book service is gone"));
    const std::optional<QString> iv = co_await m_storage.read(store::encryptIvKey(contentCode));
    if (!alive)
        throw Exception(QStringLiteral("the book service is gone"));
    if (!key || !iv)
        throw Exception(QStringLiteral("Encryption keys not found for file: ") + contentCode);
    const QString path = store::bookFilePath(documentsDirectory(), contentCode);
    // Keys that are not Base64 fail here, before the file is touched.
    co_return std::pair{path, store::BookKeys::fromBase64(*key, *iv)};
}

QCoro::Task<> BookService::keepIndexIfMissing(QString contentCode)
{
    const QString documents = documentsDirectory();
    QString indexPath = store::bookIndexPath(documents, contentCode);
    if (QFile::exists(indexPath) || !QFile::exists(store::bookFilePath(documents, contentCode)))
        co_return;
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(std::move(contentCode));
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QCoro::Task<> indexing = runInBackground([book = std::move(book), indexPath = std::move(indexPath)] {
        store::keepBookFileIndex(book.first, book.second, indexPath);
    });
    co_await std::move(indexing);
}

QCoro::Task<QByteArray> BookService::decryptPdf(QString contentCode)
{
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(std::move(contentCode));
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QCoro::Task<QByteArray> decryption =
        store::decryptBookFile(std::move(book.first), std::move(book.second));
    co_return co_await std::move(decryption);
}

QCoro::Task<std::unique_ptr<QIODevice>> BookService::openPdf(QString contentCode)
{
    QCoro::Task<std::pair<QString, store::BookKeys>> lookup = bookFileAndKeys(contentCode);
    std::pair<QString, store::BookKeys> book = co_await std::move(lookup);
    QString indexPath = store::bookIndexPath(documentsDirectory(), contentCode);
    QCoro::Task<std::unique_ptr<store::BookFileDevice>> opening =
        store::BookFileDevice::openFile(std::move(book.first), std::move(book.second), std::move(indexPath));
    std::unique_ptr<store::BookFileDevice> device = co_await std::move(opening);
    co_return std::unique_ptr<QIODevice>(std::move(device));
}

} // namespace lorevane
