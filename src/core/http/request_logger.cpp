#include "core/http/request_logger.h"

#include "core/http/body_decoding.h"
#include "core/logging.h"
#include "core/masking.h"

#include <QRegularExpression>

namespace lorevane::http {

namespace {

constexpr qsizetype kMaxSecrets = 256;

QString headerLine(const QByteArray& name, const QByteArray& value)
{
    const QString key = QString::fromLatin1(name);
    return QStringLiteral(" %1: %2").arg(key, masking::maskHeader(key, decodeUtf8Lenient(value)));
}

} // namespace

void RequestLogger::addSecret(const QString& value)
{
    if (value.isEmpty() || m_secrets.contains(value))
        return;
    m_secrets.append(value);
    if (m_secrets.size() > kMaxSecrets)
        m_secrets.removeFirst();
}

QString RequestLogger::mask(const QString& text) const
{
    return masking::maskValues(masking::maskText(text), m_secrets);
}

void RequestLogger::write(const QString& text) const
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QString masked = mask(text);
    for (const QString& line : masked.split(lineEnd))
        qCDebug(lcApi).noquote() << line;
}

void RequestLogger::request(const RequestRecord& r) const
{
    write(QStringLiteral("--> %1 %2").arg(r.method, r.url.toString()));
    write(QStringLiteral("responseType: ") + r.responseType);
    write(QStringLiteral("followRedirects: true, maxRedirects: %1").arg(r.maxRedirects));
    write(QStringLiteral("persistentConnection: true"));
    write(QStringLiteral("connectTimeout: none, sendTimeout: none, receiveTimeout: none"));
    write(QStringLiteral("inactivityLimit: %1 ms").arg(qlonglong(r.inactivityLimit.count())));
    write(QStringLiteral("extra: {}"));
    write(QStringLiteral("headers:"));
    for (const auto& [name, value] : r.headers)
        write(headerLine(name, value));
    write(QStringLiteral("body: (none)"));
}

void RequestLogger::redirect(int status, const QUrl& to, bool withBaseHeaders) const
{
    write(QStringLiteral("redirect: %1 to %2%3")
              .arg(status)
              .arg(to.toString(),
                   withBaseHeaders ? QString() : QStringLiteral(" (other origin: base headers not sent)")));
}

void RequestLogger::writeResponse(const HttpResponse& response, const QString& bodyText) const
{
    write(QStringLiteral("statusCode: %1").arg(response.statusCode));
    if (response.isRedirected())
        write(QStringLiteral("finalAddress: ") + response.url.toString());
    write(QStringLiteral("headers:"));
    for (const auto& [name, value] : response.headers)
        write(headerLine(name, value));
    write(QStringLiteral("body:"));
    write(bodyText);
}

void RequestLogger::response(const QUrl& requestUrl, const HttpResponse& response,
                             const QString& bodyText) const
{
    write(QStringLiteral("<-- %1 %2").arg(response.statusCode).arg(requestUrl.toString()));
    writeResponse(response, bodyText);
}

void RequestLogger::failure(const QString& method, const QUrl& url, const QString& error,
                            const HttpResponse* response, const QString& bodyText) const
{
    write(QStringLiteral("<-- failed %1 %2").arg(method, url.toString()));
    write(QStringLiteral("error: ") + error);
    if (response)
        writeResponse(*response, bodyText);
}

QString bodyLogText(ResponseType type, bool streamed, const QByteArray& body, qint64 size)
{
    if (streamed)
        return QStringLiteral("(%1 bytes, handed to the consumer as they arrived)").arg(size);
    if (size == 0)
        return QStringLiteral("(empty)");
    if (type == ResponseType::Bytes)
        return QStringLiteral("(%1 bytes)").arg(size);
    if (size > kBodyLogLimit)
        return QStringLiteral("(%1 bytes, above the %2-byte log limit)").arg(size).arg(kBodyLogLimit);
    return decodeUtf8Lenient(body);
}

} // namespace lorevane::http
