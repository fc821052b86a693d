#include "host/single_instance.h"

#include "core/logging.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace lorevane {

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // The runtime directory is private to the user (0700); the temporary directory needs the uid in the name.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/lorevane.sock");
    return QDir::tempPath() + QStringLiteral("/lorevane-%1.sock").arg(getuid());
}

bool SingleInstance::isAcceptable(const QByteArray& message)
{
    if (message.size() > kMaxMessageBytes)
        return false;
    return message.isEmpty() || message.toLower().startsWith("lorevane:");
}

bool SingleInstance::handToRunningInstance(const QString& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance closes the connection once it has read the message.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    // With user-only access Qt replaces an existing socket file, so ask first whether someone answers on it.
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500))
            return false;
    }
    QLocalServer::removeServer(m_path); // a socket file left by a client that crashed
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qCWarning(lcHost).noquote() << QStringLiteral("Deep links from other launches are unavailable: ") +
                                           m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    struct Pending {
        QByteArray bytes;
        bool done = false;
    };
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto pending = std::make_shared<Pending>();
        auto finish = [this, socket, pending](bool complete) {
            if (pending->done)
                return;
            pending->done = true;
            socket->disconnectFromServer();
            socket->deleteLater();
            QByteArray message = pending->bytes;
            if (message.endsWith('\n'))
                message.chop(1);
            if (complete && isAcceptable(message))
                Q_EMIT messageReceived(QString::fromUtf8(message));
            else
                qCWarning(lcHost).noquote() << QStringLiteral("Dropped a message from another launch");
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, pending, finish] {
            pending->bytes += socket->readAll();
            if (pending->bytes.size() > kMaxMessageBytes + 1)
                finish(false);
            else if (pending->bytes.endsWith('\n'))
                finish(true);
        });
        // A peer that never finishes its message is cut off.
        QTimer::singleShot(3000, socket, [finish] { finish(false); });
    }
}

} // namespace lorevane
