// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <optional>

#include <sys/types.h>

namespace lorevane {

// The user on the other end of a connected local socket, as the kernel recorded it (SO_PEERCRED); nothing when
// the descriptor is not a connected local socket.
std::optional<uid_t> socketPeerUid(qintptr descriptor);

// Links and the hand-over are the reader's own business: only a peer running as this process's user is
// trusted, and a peer whose user is unknown is not.
bool isOwnUser(std::optional<uid_t> peerUid, uid_t ownUid);
bool isOwnUser(std::optional<uid_t> peerUid);

} // namespace lorevane
