// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/pinned_strings.h"
#include "core/config.h"
#include "core/deep_link_routing.h"
#include "core/errors.h"
#include "core/lifetime_guard.h"
#include "core/machine_policy.h"
#include "core/pinned_strings.h"
#include "core/services/book_sync.h"
#include "core/services/reader_wipe.h"

#include <memory>

namespace lorevane {

class SecureStore;
class SpeechEngine;
class Preferences;
class AppDirectories;
class CaptureGuard;
class HostResolver;
class WebViewPlatform;
class BookRuns;
class Navigator;
class ReaderEngine;
class ReaderSession;
class Clock;
class DesktopNotifier;
class LoanWatch;
class TrustedClock;

using TokenCheck = std::function<QCoro::Task<>(QString token)>;

// The services a screen may use, handed from the root application to every screen the shell makes.
// A service whose selection failed at start-up is absent: asking for it fails when it is used, not before.
struct LOREVANE_APP_EXPORT AppContext {
    Config config;
    SecureStore* secureStore = nullptr;
    Preferences* preferences = nullptr;
    AppDirectories* directories = nullptr;
    CaptureGuard* captureGuard = nullptr;
    HostResolver* resolver = nullptr;
    WebViewPlatform* webView = nullptr;
    // The system's speech, shared by every viewer; null where there is none (read aloud is then disabled).
    SpeechEngine* speech = nullptr;
    // The PDF engine every viewer opens books with, made and warmed up by the host; null where there is none
    // (a book then shows the message of an unreadable one).
    std::shared_ptr<ReaderEngine> readerEngine = {};
    // A new synchronisation manager (each with its own API client), and one stored book opened for reading.
    BookSyncFactory makeBookSync = {};
    BookOpener openBook = {};
    // Reads the user code of a sign-in token; throws for anything that is not a well-formed token.
    UserCodeDecoder decodeUserCode = {};
    // Asks the library whether it accepts a sign-in token that is not stored; fails when it does not (or
    // cannot be asked). Nothing is stored.
    TokenCheck checkToken = {};
    // Ends when the root application goes, which is before the services above: a task that may outlive its
    // screen (a sign-out wipe) checks it after each wait before it touches them again.
    Lifetime servicesAlive = {};
    // The application's synchronisation runs (owned by the root application): screens start and watch them.
    BookRuns* bookRuns = nullptr;
    // Set by IT staff for the whole machine: sign the reader out on closing and after a time without input.
    SharedComputerPolicy sharedComputer = {};
    // Drops what the web engine keeps of the reader (every browser view goes and comes back on the start page).
    readerwipe::WebDataWipe clearWebData = {};
    // Shows another screen on a screen's behalf (the shell's): screens never make each other.
    Navigator* navigator = nullptr;
    // Whose session this computer holds: every sign-in, sign-out and wipe goes through it (the root
    // application's).
    ReaderSession* readerSession = nullptr;
    // The time of day (the platform's, or the system clock) and the time loans are measured by, which a clock
    // set back does not move back.
    Clock* clock = nullptr;
    std::shared_ptr<TrustedClock> trustedClock = {};
    // The desktop's notifications; null where there are none (no reminders then).
    DesktopNotifier* notifier = nullptr;
    // Closes ended loans and reminds of those ending soon (the root application's); null before it exists.
    LoanWatch* loanWatch = nullptr;

    template <typename T>
    static T& require(T* service, const char* name)
    {
        if (!service)
            throw PlatformException(pinned::error::kChannelError,
                                    QString(pinned::app::error::kNoImplementation).arg(QLatin1String(name)));
        return *service;
    }
    SecureStore& store() const { return require(secureStore, pinned::app::error::kSecureStore); }
    Preferences& prefs() const { return require(preferences, pinned::app::error::kPreferences); }
    AppDirectories& dirs() const { return require(directories, pinned::app::error::kDirectories); }
    CaptureGuard& capture() const { return require(captureGuard, pinned::app::error::kCaptureGuard); }
    HostResolver& hostResolver() const { return require(resolver, pinned::app::error::kResolver); }
    BookRuns& runs() const { return require(bookRuns, pinned::app::error::kBookRuns); }
    Navigator& screens() const { return require(navigator, pinned::app::error::kNavigator); }
    ReaderSession& session() const { return require(readerSession, pinned::app::error::kReaderSession); }
    // What a sign-out or a switch of readers wipes.
    readerwipe::Services wipeServices() const
    {
        return readerwipe::Services{&store(), preferences, makeBookSync, clearWebData, servicesAlive};
    }
    std::unique_ptr<BookSync> newBookSync() const
    {
        if (!makeBookSync)
            throw PlatformException(pinned::error::kChannelError, pinned::error::kNoBookStore);
        return makeBookSync();
    }
};

} // namespace lorevane
