#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace lorevane::test {

// A tiny HTTP/1.1 server on 127.0.0.1 (free port) serving fixed pages by path, for web engine tests of rules
// that need no library behind them. It runs on the test's event loop, answers every request with "Connection:
// close" and "Cache-Control: no-store", and records each request target (path and query, as sent on the
// wire).
class FixtureWebServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // never answered: keeps whatever waits for it loading
    };

    FixtureWebServer();
    ~FixtureWebServer() override;

    QString origin() const; // http://127.0.0.1:<port>
    QString url(const QString& target) const { return origin() + target; }
    quint16 port() const;

    // Serves `response` for requests whose path (without the query) is `path`; anything else answers 404.
    void route(const QString& path, Response response);
    // A small HTML page whose title is `title`; extra markup goes into its body.
    static Response page(const QString& title, const QString& body = QString());
    static Response redirect(int status, const QString& location);

    QStringList requests() const { return m_requests; }
    int count(const QString& target) const { return static_cast<int>(m_requests.count(target)); }
    void clearRequests() { m_requests.clear(); }

private:
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    QMap<QString, Response> m_routes;
    QStringList m_requests;
};

} // namespace lorevane::test
