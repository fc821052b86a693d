#pragma once

#include "core/lifetime_guard.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace lorevane {

class BookSync;
class Preferences;
class SecureStore;

// Signing out on a shared computer must leave nothing of the reader behind, even when the keyring refuses to
// remove the token or the process is killed halfway.
namespace readerwipe {

// Preferences key of the durable mark written before a wipe starts and removed when it has finished.
QString pendingKey();

// Sign-out: the mark first, then the sign-in token, then every book (clearAllBooks, which also stops a run in
// progress), then the mark again. A token that cannot be removed is logged and the wipe goes on; the answer is
// false then (the mark stays, so the next start tries again), so the caller can tell the reader. Other failures
// end the wipe with the mark still in place. The wipe has a manager of its own, so it finishes whatever
// happens to the screen that asked for it; without a preferences store there is no mark.
// alive: the services' lifetime; when it ends the wipe stops (its mark stays for the next start).
QCoro::Task<bool> signOut(SecureStore& store, Preferences* preferences, std::unique_ptr<BookSync> books,
                          Lifetime alive = {});

// At start, before anything else: a wipe that was cut short (the mark is present) is finished, token included;
// and with no sign-in token stored, nothing of a reader may stay: every book, cover and key is cleared.
QCoro::Task<> finishAtStart(SecureStore& store, Preferences* preferences, std::unique_ptr<BookSync> books,
                            Lifetime alive = {});

} // namespace readerwipe
} // namespace lorevane
