#include "fixture_web_server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace lorevane::test {

FixtureWebServer::FixtureWebServer()
    : m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fixture web server: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FixtureWebServer::~FixtureWebServer() = default;

quint16 FixtureWebServer::port() const { return m_server->serverPort(); }

QString FixtureWebServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FixtureWebServer::route(const QString& path, Response response)
{
    m_routes.insert(path, std::move(response));
}

FixtureWebServer::Response FixtureWebServer::page(const QString& title, const QString& body)
{
    Response r;
    r.body = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                            "<body><h1>%1</h1>%2</body></html>")
                 .arg(title, body)
                 .toUtf8();
    return r;
}

FixtureWebServer::Response FixtureWebServer::redirect(int status, const QString& location)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

void FixtureWebServer::onReadyRead(QTcpSocket* socket)
{
    // Requests are GETs without a body: everything up to the blank line is the request.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    const QList<QByteArray> requestLine = buffered.left(buffered.indexOf("\r\n")).split(' ');
    const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    m_requests << target;

    const QString path = target.section(u'?', 0, 0);
    Response response;
    if (auto it = m_routes.constFind(path); it != m_routes.constEnd()) {
        response = *it;
    } else {
        response = page(QStringLiteral("Not found"));
        response.status = 404;
    }
    if (response.hang)
        return;
    const QByteArray reason = response.status == 200  ? "OK"
                              : response.status < 400 ? "Redirect"
                              : response.status < 500 ? "Client Error"
                                                      : "Server Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n" + response.body);
    socket->disconnectFromHost();
}

} // namespace lorevane::test
