#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace lorevane {

// One running client per user. The first launch listens on a per-user local socket that only this user may
// open; a later launch hands its message (a lorevane: link, or nothing to just bring the window forward) to it
// and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessageBytes = 4096;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the message; then this launch should end.
    bool handToRunningInstance(const QString& message, int timeoutMs = 3000);
    // Becomes the running instance. False when the socket cannot be set up (the client then runs alone).
    bool listen();

    static QString defaultSocketPath();
    // A message a running instance accepts: empty, or a lorevane: link within the size limit.
    static bool isAcceptable(const QByteArray& message);

Q_SIGNALS:
    // An acceptable message from another launch (empty: just show the window).
    void messageReceived(const QString& message);

private:
    void onNewConnection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace lorevane
