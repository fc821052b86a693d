// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/reader_session.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/pinned_strings.h"
#include "core/ports/preferences.h"
#include "core/ports/secure_store.h"
#include "core/store/store_layout.h"

#include <qcoro/qcorotimer.h>

#include <QDeadlineTimer>

#include <memory>

namespace lorevane {

namespace {

// Runs sign-in, sign-out, the start-up wipe and reads of the stored token one at a time, leaving
// the actual storing and wiping to readerwipe. Each of them waits for the lock in m_turn and then
// checks that the services are still alive before using them. A wipe that did not finish leaves a
// mark in the preferences, which the next start or sign-in looks for and completes first. Leaving
// a shared computer signs out too, but waits only up to a deadline.
QCoro::Task<bool> answered(bool value) { co_return value; }

// The key's presence is what counts, whatever its value. Without preferences nothing is reported
// as pending.
bool wipePending(const readerwipe::Services& s)
{
    return s.preferences && s.preferences->getString(store::wipePendingKey()).has_value();
}

} // namespace

ReaderSession::ReaderSession(readerwipe::Services services, UserCodeDecoder decode, bool sharedComputer)
    : m_services(std::move(services))
    , m_decode(std::move(decode))
    , m_sharedComputer(sharedComputer)
{
}

// Works on a copy, so a web wipe given for one call does not stay in m_services; an empty one
// keeps the configured wipe.
readerwipe::Services ReaderSession::servicesWith(const readerwipe::WebDataWipe& webData) const
{
    readerwipe::Services s = m_services;
    if (webData)
        s.clearWebData = webData;
    return s;
}

QCoro::Task<readerwipe::Outcome> ReaderSession::startUp(std::optional<bool> webDataGone)
{
    // The profile's folders went before the web engine started: the wipe only reports how that went.
    readerwipe::Services s = m_services;
    // The lambda is no coroutine itself: answered takes the value into its own frame, so the task
    // does not depend on the capture.
    if (webDataGone)
        s.clearWebData = [gone = *webDataGone] { return answered(gone); };
    // The local copy keeps the mutex alive if the session goes during the wait. It is declared
    // before lock, so the lock is released first.
    const std::shared_ptr<AsyncMutex> turn = m_turn;
    const AsyncMutex::Lock lock = co_await turn->lock();
    if (!s.alive)
        co_return readerwipe::Outcome{};
    // A shared computer is wiped at each start, whether or not a wipe is pending.
    if (m_sharedComputer) {
        qCDebug(lcSync).noquote() << pinned::log::kSharedComputerStart;
        co_return co_await readerwipe::signOut(std::move(s));
    }
    if (!wipePending(s)) {
        readerwipe::Outcome nothingToDo;
        // Nothing was left to remove, so all three parts are reported as gone.
        nothingToDo.tokenGone = nothingToDo.booksGone = nothingToDo.webGone = true;
        co_return nothingToDo;
    }
    qCDebug(lcSync).noquote() << pinned::log::kFinishingSignOut;
    co_return co_await readerwipe::signOut(std::move(s));
}

// Not coroutines: an argument built here never sits in a co_await expression (GCC 12 would destroy it twice).
QCoro::Task<readerwipe::Outcome> ReaderSession::signOut() { return signOut(readerwipe::WebDataWipe()); }

QCoro::Task<ReaderSession::SignIn> ReaderSession::signIn(QString token, SwitchQuestion ask)
{
    return signIn(std::move(token), std::move(ask), readerwipe::WebDataWipe());
}

QCoro::Task<readerwipe::Outcome> ReaderSession::signOut(readerwipe::WebDataWipe webData)
{
    readerwipe::Services s = servicesWith(webData);
    const std::shared_ptr<AsyncMutex> turn = m_turn;
    const AsyncMutex::Lock lock = co_await turn->lock();
    if (!s.alive)
        co_return readerwipe::Outcome{};
    co_return co_await readerwipe::signOut(std::move(s));
}

QCoro::Task<ReaderSession::SignIn> ReaderSession::signIn(QString token, SwitchQuestion ask,
                                                         readerwipe::WebDataWipe webData)
{
    // Everything needed later is copied before the first wait, so the code after it does not read
    // the session's members.
    readerwipe::Services s = servicesWith(webData);
    const UserCodeDecoder decode = m_decode;
    const std::shared_ptr<AsyncMutex> turn = m_turn;
    const AsyncMutex::Lock lock = co_await turn->lock();
    if (!s.alive)
        throw Exception(pinned::error::kApplicationClosing);

    // What a sign-out left behind goes before anyone else signs in.
    if (wipePending(s)) {
        qCDebug(lcSync).noquote() << pinned::log::kFinishingSignOut;
        // Passes a copy, because s is still needed for the owner lookup and the sign-in below.
        const readerwipe::Outcome finished = co_await readerwipe::signOut(s);
        if (!s.alive)
            throw Exception(pinned::error::kApplicationClosing);
        if (!finished.complete())
            throw Exception(pinned::error::kPreviousBooksRemain);
    }

    const std::optional<QString> incoming = readerwipe::userCode(decode, token);
    const std::optional<QString> owner = co_await readerwipe::booksOwner(s, decode);
    if (!s.alive)
        throw Exception(pinned::error::kApplicationClosing);
    // With owner "7", a token for "7" asks nothing and one for "8" calls ask("8"). A token that
    // yields no code also differs from a recorded owner and asks with an empty text. With no owner
    // or no ask, the sign-in goes straight on. The turn stays held while the question is open, so
    // other calls wait for the answer.
    if (owner && owner != incoming && ask) {
        QCoro::Task<bool> question = ask(incoming.value_or(QString()));
        const bool agreed = co_await std::move(question);
        if (!s.alive)
            throw Exception(pinned::error::kApplicationClosing);
        if (!agreed)
            co_return SignIn::Declined;
    }

    // Nothing of the new reader is stored before this point, so declining changes no sign-in. s
    // and token are moved from here and must not be used afterwards.
    QCoro::Task<readerwipe::SignInResult> storing =
        readerwipe::signIn(std::move(s), std::move(token), decode, owner);
    switch (co_await std::move(storing)) {
    case readerwipe::SignInResult::SameReader:
        co_return SignIn::SameReader;
    case readerwipe::SignInResult::Adopted:
        co_return SignIn::Adopted;
    case readerwipe::SignInResult::Switched:
        break;
    }
    co_return SignIn::Switched;
}

// Takes the turn as well, so the read cannot fall in the middle of a wipe or a sign-in.
QCoro::Task<std::optional<QString>> ReaderSession::storedToken()
{
    SecureStore* store = m_services.store;
    const Lifetime alive = m_services.alive;
    const std::shared_ptr<AsyncMutex> turn = m_turn;
    const AsyncMutex::Lock lock = co_await turn->lock();
    if (!alive || !store)
        throw Exception(pinned::error::kApplicationClosing);
    co_return co_await store->read(store::authTokenKey());
}

QCoro::Task<bool> ReaderSession::signOutBeforeExit(std::chrono::milliseconds deadline)
{
    if (!m_sharedComputer)
        co_return true;
    qCDebug(lcSync).noquote() << pinned::log::kExitSignsOut;
    // The wipe goes on by itself; past the deadline the process ends anyway and the next start finishes it.
    struct Result {
        bool done = false;
        bool complete = false;
    };
    // Shared with the detached wipe, which may still write to it after this method has returned.
    auto result = std::make_shared<Result>();
    // The lambda captures nothing: captures would die with the temporary lambda, while parameters
    // live in the coroutine's frame.
    startDetached([](ReaderSession* session, std::shared_ptr<Result> into) -> QCoro::Task<> {
        const readerwipe::Outcome outcome = co_await session->signOut();
        into->complete = outcome.complete();
        // Set last, because the loop below takes it as the sign that complete holds the answer. If
        // signOut throws, it stays false and the loop runs to the deadline.
        into->done = true;
    }(this, result));
    const QDeadlineTimer until(deadline);
    // Sleeping in steps of 20 ms lets the event loop drive the wipe. A 50 ms deadline is noticed
    // at about 60 ms.
    while (!result->done && !until.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    if (!result->done)
        qCWarning(lcSync).noquote() << pinned::log::kExitWipeCutShort;
    co_return result->complete;
}

} // namespace lorevane
