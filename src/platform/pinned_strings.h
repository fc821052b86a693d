// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The adapters' texts that something outside the code relies on byte for byte: the names under which the
// credential store, the preferences and the web engine keep the reader's data, and the error codes, error
// texts and log lines that logs and tests match. Change one only together with whoever reads it.
namespace lorevane::pinned::platform {

// The credential store's service name: every key of the reader is kept under it.
inline constexpr QLatin1String kKeychainService{"lorevane"};
// Put before every preferences key in the platform's storage.
inline constexpr char kPreferencesKeyPrefix[] = "lorevane.";
// The web engine's persistent profile, and the folder below the cache and data locations it is kept in.
inline constexpr QLatin1String kWebProfileName{"lorevane"};
inline constexpr QLatin1String kWebEngineFolder{"/QtWebEngine/"};
// Each renewal of the profile keeps its storage in a new folder: the name followed by "-" and 8 hex digits. The
// file below the data location names the profile in use.
inline constexpr QLatin1String kWebProfileRecord{"/web_profile"};

// The desktop's notification service (freedesktop Notifications over the session bus), and what a notification
// names as its sender: the application's name and its desktop entry.
namespace notifications {
inline constexpr QLatin1String kService{"org.freedesktop.Notifications"};
inline constexpr QLatin1String kPath{"/org/freedesktop/Notifications"};
inline constexpr QLatin1String kInterface{"org.freedesktop.Notifications"};
inline constexpr QLatin1String kNotify{"Notify"};
inline constexpr QLatin1String kAppName{"Lorevane"};
inline constexpr QLatin1String kAppIcon{"com.lorevane.edu"};
inline constexpr QLatin1String kDesktopEntryHint{"desktop-entry"};
inline constexpr QLatin1String kDesktopEntry{"com.lorevane.edu"};
} // namespace notifications

// PlatformException codes and messages.
namespace error {
inline constexpr QLatin1String kNotificationsCode{"notifications"};
inline constexpr QLatin1String kNoSessionBus{"no session bus"};
inline constexpr QLatin1String kNoSystemTray{"no system tray"};
inline constexpr QLatin1String kPreferencesCode{"preferences"};
inline constexpr QLatin1String kPreferencesNotWritten{"could not write preferences to %1"};
inline constexpr QLatin1String kPreferencesNotSynced{"could not sync preferences: %1"};
inline constexpr QLatin1String kMissingDirectoryCode{"MissingPlatformDirectory"};
inline constexpr QLatin1String kNoDocumentsDirectory{"Unable to get application documents directory"};
inline constexpr QLatin1String kDocumentsDirectoryNotMade{"Unable to create application documents directory"};
inline constexpr QLatin1String kWebViewCode{"webview"};
inline constexpr QLatin1String kProfileBeingCleared{"the web profile is being cleared"};
inline constexpr QLatin1String kNoPersistentProfile{"the web engine gave no persistent profile"};
// A SocketException's message.
inline constexpr QLatin1String kHostLookupFailed{"Failed host lookup: '%1' (%2)"};
} // namespace error

namespace log {
inline constexpr QLatin1String kProfileFolderNotRemoved{"The web profile's folder could not be removed: "};
inline constexpr QLatin1String kOffTheRecord{
    "A web profile's folder could not be removed: this run keeps the web data in memory only"};
// Why speech is not available, logged by read aloud.
inline constexpr QLatin1String kNoSpeechEngine{"no text-to-speech engine is installed"};
inline constexpr QLatin1String kSpeechEngineNotStarted{"the speech engine did not start: %1"};
inline constexpr QLatin1String kNoVoice{"no voice for the book's language"};
} // namespace log

} // namespace lorevane::pinned::platform
