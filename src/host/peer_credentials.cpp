// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace lorevane {

// Finds the user behind a local socket and compares users; a failed lookup stays an empty
// optional, which never matches.
std::optional<uid_t> socketPeerUid(qintptr descriptor)
{
    if (descriptor < 0)
        return std::nullopt;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    // A shorter result would leave zeroed fields, and uid 0 is root.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

bool isOwnUser(std::optional<uid_t> peerUid, uid_t ownUid) { return peerUid && *peerUid == ownUid; }

// Compares with the effective user, not the real one.
bool isOwnUser(std::optional<uid_t> peerUid) { return isOwnUser(peerUid, ::geteuid()); }

} // namespace lorevane
