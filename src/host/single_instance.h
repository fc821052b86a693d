// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include "host/pinned_strings.h"

class QLocalServer;

namespace lorevane {

// What became of a later launch's attempt to hand its message to the running client.
enum class HandOver {
    NoRunningInstance, // nobody answers: this launch may become the running client
    Acknowledged,      // the running client took the message
    Refused,           // someone answers but did not take it (or is not this user)
};

// One running client per user, for when there is no session bus. The first launch listens on a socket in the
// user's runtime directory; a later launch hands its message (a lorevane: link, or nothing to just bring the
// window forward) to it and waits for the acknowledgement. Both ends check that the other runs as this user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessageBytes = 4096;
    static constexpr const char* kAck = pinned::host::handover::kAck;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    HandOver handToRunningInstance(const QString& message, int timeoutMs = 3000);
    // Becomes the running instance. False when the socket cannot be set up (the client then runs alone).
    bool listen();

    // In $XDG_RUNTIME_DIR when that is a directory only this user can enter; otherwise empty: a shared
    // directory is no place for it, so there is no hand-over socket.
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
