// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/async_mutex.h"
#include "core/services/reader_wipe.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lorevane {

// The one owner of whose session this computer holds. Every sign-in (a page's token, a link's), sign-out, switch
// of readers and wipe goes through here, one at a time: a sign-in never reads what a wipe is halfway through
// removing, and two wipes never race for the same files.
class ReaderSession {
public:
    // Asks whether the books of the reader who has them now may go so that incomingReader (a user code) signs in.
    using SwitchQuestion = std::function<QCoro::Task<bool>(QString incomingReader)>;

    enum class SignIn {
        SameReader, // the books already stored are this reader's
        Adopted,    // the store named no reader: its books are taken as this reader's
        Switched,   // another reader's books and web data were wiped first
        Declined,   // the question was answered no: nothing changed
    };

    // services: what a wipe reaches (the web data wipe as the application's default); sharedComputer: the
    // machine forgets every reader whenever a session ends.
    ReaderSession(readerwipe::Services services, UserCodeDecoder decode, bool sharedComputer);

    bool sharedComputer() const { return m_sharedComputer; }

    // At start, before the first web profile: on a shared computer the whole sign-out; elsewhere a sign-out
    // cut short is finished. webDataGone: whether the web profile's folders already went (they must, before the
    // web engine opens them); none without a web engine of that kind: the default web wipe runs.
    QCoro::Task<readerwipe::Outcome> startUp(std::optional<bool> webDataGone);

    // Signs the reader out and wipes everything of them. webData, when given, replaces the default web wipe.
    QCoro::Task<readerwipe::Outcome> signOut(readerwipe::WebDataWipe webData);
    QCoro::Task<readerwipe::Outcome> signOut();

    // Stores a sign-in token. A sign-out cut short is finished first; when the books on this computer belong
    // to another reader (whether or not their token is still stored), ask is asked first, naming the incoming
    // reader, and a no changes nothing. Throws as readerwipe::signIn does, and when the pending wipe could not
    // be finished.
    QCoro::Task<SignIn> signIn(QString token, SwitchQuestion ask, readerwipe::WebDataWipe webData);
    QCoro::Task<SignIn> signIn(QString token, SwitchQuestion ask);

    // The stored sign-in token, read in turn with the steps above.
    QCoro::Task<std::optional<QString>> storedToken();

    // Before the application ends on its own account: on a shared computer the reader is signed out, waiting at
    // most deadline (a wipe cut short is finished at the next start). Elsewhere nothing happens. True when
    // nothing of the reader is left.
    QCoro::Task<bool> signOutBeforeExit(std::chrono::milliseconds deadline);

    // Whether a wipe is running or queued right now.
    bool busy() const { return m_turn->isLocked(); }

private:
    readerwipe::Services servicesWith(const readerwipe::WebDataWipe& webData) const;

    readerwipe::Services m_services;
    UserCodeDecoder m_decode;
    bool m_sharedComputer = false;
    // Shared with the steps in flight: a step that outlives the session still lets the next one go.
    std::shared_ptr<AsyncMutex> m_turn = std::make_shared<AsyncMutex>();
};

} // namespace lorevane
