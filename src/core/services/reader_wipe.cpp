// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/reader_wipe.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/pinned_strings.h"
#include "core/ports/preferences.h"
#include "core/ports/secure_store.h"
#include "core/store/store_layout.h"

namespace lorevane::readerwipe {

namespace {

// Lines here carry exception text, so they are masked before they reach the log.
void log(const QString& line) { qCDebug(lcSync).noquote() << masking::maskText(line); }

// Works only inside a catch block: elsewhere std::current_exception() is null.
QString describeCurrent() { return describeError(std::current_exception()); }

// True when the token is gone.
QCoro::Task<bool> removeToken(SecureStore& store)
{
    try {
        co_await store.remove(store::authTokenKey());
        co_return true;
    } catch (...) {
        log(pinned::log::kTokenRemovalError + describeCurrent());
        co_return false;
    }
}

// Every book with its keys, positions and the record of whose they were; true when all of it went.
QCoro::Task<bool> removeBooks(const Services& s)
{
    try {
        // A missing book factory throws into this function's own catch, so it is logged and counts
        // as books not removed.
        if (!s.books)
            throw Exception(pinned::error::kNoBookStore);
        const bool gone = co_await s.books()->clearAllBooks();
        // The owner record goes only after the books: when clearing them fails, booksOwner() can
        // still tell whose books remain.
        if (gone && s.preferences)
            co_await s.preferences->remove(store::booksOwnerKey());
        co_return gone;
    } catch (...) {
        log(pinned::log::kBooksRemovalError + describeCurrent());
        co_return false;
    }
}

// Having no web wipe counts as gone; otherwise Outcome::complete() could not become true without a
// web engine and the mark would stay.
QCoro::Task<bool> removeWebData(const Services& s)
{
    if (!s.clearWebData)
        co_return true;
    try {
        co_return co_await s.clearWebData();
    } catch (...) {
        log(pinned::log::kWebDataRemovalError + describeCurrent());
        co_return false;
    }
}

// An exception from the preferences is not caught here: it leaves signOut() or signIn() before
// anything has been removed.
QCoro::Task<> setMark(Preferences* preferences)
{
    if (preferences)
        co_await preferences->setString(store::wipePendingKey(), pinned::prefs::kWipePendingMark);
}

} // namespace

std::optional<QString> userCode(const UserCodeDecoder& decode, const QString& token)
{
    if (!decode || token.isEmpty())
        return std::nullopt;
    try {
        return decode(token);
    } catch (...) {
        return std::nullopt;
    }
}

// The services are taken by value, so the coroutine keeps its own copy across every suspension.
// Steps not reached stay false in the outcome. If only the books fail, the web data is still
// wiped, the result is {true, false, true} and the mark stays.
QCoro::Task<Outcome> signOut(Services s)
{
    Outcome outcome;
    co_await setMark(s.preferences);
    // The services may end during any co_await, so alive is checked again before store or
    // preferences is used.
    if (!s.alive)
        co_return outcome;
    outcome.tokenGone = co_await removeToken(*s.store);
    if (!s.alive)
        co_return outcome;
    outcome.booksGone = co_await removeBooks(s);
    if (!s.alive)
        co_return outcome;
    outcome.webGone = co_await removeWebData(s);
    if (!s.alive)
        co_return outcome;
    if (s.preferences && outcome.complete())
        co_await s.preferences->remove(store::wipePendingKey());
    co_return outcome;
}

QCoro::Task<> finishAtStart(Services s)
{
    if (s.preferences && s.preferences->getString(store::wipePendingKey())) {
        log(pinned::log::kFinishingSignOut);
        co_await signOut(std::move(s));
    }
}

QCoro::Task<std::optional<QString>> booksOwner(Services s, UserCodeDecoder decode)
{
    if (s.preferences)
        if (std::optional<QString> owner = s.preferences->getString(store::booksOwnerKey()))
            co_return owner;
    // A missing token becomes an empty string, which userCode() turns into no owner.
    const std::optional<QString> stored = co_await s.store->read(store::authTokenKey());
    co_return userCode(decode, stored.value_or(QString()));
}

// With owner A, a token of A gives SameReader; a token of B, or one that names nobody, gives
// Switched; without an owner any token gives Adopted.
QCoro::Task<SignInResult> signIn(Services s, QString token, UserCodeDecoder decode,
                                 std::optional<QString> owner)
{
    const std::optional<QString> incoming = userCode(decode, token);

    SignInResult result = SignInResult::Adopted;
    if (owner && incoming && *owner == *incoming) {
        result = SignInResult::SameReader;
    } else if (owner) {
        result = SignInResult::Switched;
        log(pinned::log::kReaderSwitch);
        co_await setMark(s.preferences);
        if (!s.alive)
            throw Exception(pinned::error::kApplicationClosing);
        const bool booksGone = co_await removeBooks(s);
        if (!s.alive)
            throw Exception(pinned::error::kApplicationClosing);
        // The web data is wiped even when the books failed; both results are judged together
        // below.
        const bool webGone = co_await removeWebData(s);
        if (!s.alive)
            throw Exception(pinned::error::kApplicationClosing);
        // The new reader's token is not stored over what is left of the previous one: the next start's sign-out
        // finishes the wipe (and removes the old token with it).
        if (!booksGone || !webGone)
            throw Exception(pinned::error::kPreviousBooksRemain);
    }

    // Token, then owner, then mark: if a switch is cut short in between, the mark is still there
    // and the next start signs out.
    co_await s.store->write(store::authTokenKey(), token);
    if (s.preferences) {
        if (incoming)
            co_await s.preferences->setString(store::booksOwnerKey(), *incoming);
        else
            co_await s.preferences->remove(store::booksOwnerKey());
        if (result == SignInResult::Switched)
            co_await s.preferences->remove(store::wipePendingKey());
    }
    co_return result;
}

} // namespace lorevane::readerwipe
