// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/deep_link_routing.h"
#include "core/lifetime_guard.h"
#include "core/services/book_sync.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace lorevane {

class Preferences;
class SecureStore;

// One reader at a time on a shared computer: signing out leaves nothing of the reader behind (token, books, keys,
// positions, web data), even when the keyring refuses or the process is killed halfway, and a sign-in of another
// reader first wipes what the previous one left.
namespace readerwipe {

// Drops everything the web engine keeps of the reader (cookies, caches, site storage, service workers, visited
// links, the view's history); true when all of it went.
using WebDataWipe = std::function<QCoro::Task<bool>()>;

// What a wipe reaches. Without preferences there is neither a mark nor an owner; without a web data wipe there
// is no web engine to clear.
struct Services {
    SecureStore* store = nullptr;
    Preferences* preferences = nullptr;
    BookSyncFactory books;
    WebDataWipe clearWebData;
    // The services' lifetime: when it ends the wipe stops (its mark stays for the next start).
    Lifetime alive;
};

struct Outcome {
    bool tokenGone = false;
    bool booksGone = false;
    bool webGone = false;
    bool complete() const { return tokenGone && booksGone && webGone; }
};

// Sign-out: the mark first, then the sign-in token, every book (clearAllBooks, which also stops a run in progress)
// with the record of whose they were, and the web data; the mark goes only when all of it went, so the next start
// tries again. A part that fails is logged and the rest goes on. While the mark is present no run starts.
QCoro::Task<Outcome> signOut(Services services);

// At start, before anything else: a sign-out that was cut short (the mark is present) is finished. Nothing else is
// wiped: a sign-in that expired keeps the reader's books readable offline.
QCoro::Task<> finishAtStart(Services services);

enum class SignInResult {
    SameReader, // the books already stored are this reader's
    Adopted,    // the store named no reader: its books are taken as this reader's
    Switched,   // another reader's books and web data were wiped first
};

// The user code of a sign-in token; none for an empty or malformed token, or without a decoder.
std::optional<QString> userCode(const UserCodeDecoder& decode, const QString& token);

// The reader whose books the store holds: the recorded owner, else the reader of the stored sign-in token (books
// stored before owners were recorded), else none.
QCoro::Task<std::optional<QString>> booksOwner(Services services, UserCodeDecoder decode);

// Stores a sign-in token. When the store holds another reader's books (or the token names no reader while one is
// recorded), that reader's books, keys, positions and web data are wiped first; the same reader keeps everything.
// Throws when the token cannot be stored, or when the previous reader's data could not all be wiped (the token is
// then not stored, and the mark stays for the next start).
// owner: the reader whose books the store holds (booksOwner), read by the caller in the same turn.
QCoro::Task<SignInResult> signIn(Services services, QString token, UserCodeDecoder decode,
                                 std::optional<QString> owner);

} // namespace readerwipe
} // namespace lorevane
