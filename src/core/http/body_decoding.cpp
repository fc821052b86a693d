#include "core/http/body_decoding.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace lorevane::http {

namespace {

struct ParseResult {
    Json value;
    std::exception_ptr error;
};

// Shared, because QFuture hands out copies of its result and a deep copy of a large document on the UI thread
// would undo the point of parsing elsewhere.
std::shared_ptr<ParseResult> parseCaught(const QByteArray& body)
{
    auto result = std::make_shared<ParseResult>();
    try {
        result->value = parseJsonText(body);
    } catch (...) {
        result->error = std::current_exception();
    }
    return result;
}

} // namespace

bool isJsonContentType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray mediaType =
        (semicolon < 0 ? contentType : contentType.first(semicolon)).toByteArray().trimmed().toLower();
    if (mediaType == "application/json" || mediaType == "text/json")
        return true;
    const qsizetype slash = mediaType.indexOf('/');
    return slash > 0 && mediaType.sliced(slash + 1).endsWith("+json");
}

QString decodeUtf8Lenient(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

QCoro::Task<ResponseBody> decodeBody(ResponseType type, QByteArray contentType, QByteArray body,
                                     qint64 declaredLength, qint64 offThreadThreshold)
{
    if (type == ResponseType::Bytes)
        co_return ResponseBody(std::move(body));
    if (!isJsonContentType(contentType))
        co_return ResponseBody(decodeUtf8Lenient(body));
    if (body.isEmpty())
        co_return ResponseBody();

    // The declared length decides, except that a compressed answer declares less than it unpacks to.
    const qint64 size = std::max(declaredLength, qint64(body.size()));
    if (size < offThreadThreshold)
        co_return ResponseBody(parseJsonText(body));

    // The future is named before it is awaited: GCC 12 destroys a capturing lambda temporary inside a
    // co_await expression twice.
    QFuture<std::shared_ptr<ParseResult>> parsing = QtConcurrent::run(parseCaught, body);
    const std::shared_ptr<ParseResult> result = co_await parsing;
    if (result->error)
        std::rethrow_exception(result->error);
    co_return ResponseBody(std::move(result->value));
}

} // namespace lorevane::http
