// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/single_instance.h"

#include "core/logging.h"
#include "host/peer_credentials.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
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
    // Not QStandardPaths: without the variable it makes a directory under /tmp.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.isEmpty() || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return QString::fromLocal8Bit(runtime) + pinned::host::handover::kSocketName;
}

bool SingleInstance::isAcceptable(const QByteArray& message)
{
    if (message.size() > kMaxMessageBytes)
        return false;
    return message.isEmpty() || message.toLower().startsWith(pinned::host::handover::kLinkPrefix);
}

HandOver SingleInstance::handToRunningInstance(const QString& message, int timeoutMs)
{
    if (m_path.isEmpty())
        return HandOver::NoRunningInstance;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::NoRunningInstance;
    // The link goes only to a listener of this user.
    if (!isOwnUser(socketPeerUid(socket.socketDescriptor()))) {
        qCWarning(lcHost).noquote() << pinned::host::log::kSocketOfOtherUser;
        return HandOver::Refused;
    }
    socket.write(message.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::Refused;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < 16) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            break;
        reply += socket.read(16 - reply.size());
    }
    return reply == kAck ? HandOver::Acknowledged : HandOver::Refused;
}

bool SingleInstance::listen()
{
    if (m_path.isEmpty()) {
        qCWarning(lcHost).noquote() << pinned::host::log::kNoRuntimeDirectory;
        return false;
    }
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
        qCWarning(lcHost).noquote() << pinned::host::log::kNoHandOver + m_server->errorString();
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket file's mode already keeps others out; the kernel's word on the peer settles it.
        if (!isOwnUser(socketPeerUid(socket->socketDescriptor()))) {
            qCWarning(lcHost).noquote() << pinned::host::log::kConnectionFromOtherUser;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto pending = std::make_shared<Pending>();
        auto finish = [this, socket, pending](bool complete) {
            if (pending->done)
                return;
            pending->done = true;
            QByteArray message = pending->bytes;
            if (message.endsWith('\n'))
                message.chop(1);
            const bool accepted = complete && isAcceptable(message);
            // The acknowledgement tells the other launch it may end; closing waits for it to be written.
            if (accepted)
                socket->write(kAck);
            socket->disconnectFromServer();
            if (accepted)
                Q_EMIT messageReceived(QString::fromUtf8(message));
            else
                qCWarning(lcHost).noquote() << pinned::host::log::kMessageDropped;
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
