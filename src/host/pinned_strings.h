// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The program's texts that something outside the code relies on byte for byte: its name (the desktop, the
// settings and the data locations go by it), its session-bus names, the hand-over between launches, the
// command line, and the messages and log lines that people, logs and tests read. Change one only together
// with whoever reads it.
namespace lorevane::pinned::host {

// The application's name, which Qt's data and settings locations are named after, and the window's title.
inline constexpr QLatin1String kApplicationName{"Lorevane"};
inline constexpr QLatin1String kWindowTitle{"Lorevane"};
// The desktop entry (com.lorevane.edu.desktop); the same name is the one owned on the session bus.
inline constexpr QLatin1String kDesktopFileName{"com.lorevane.edu"};

// org.freedesktop.Application on the session bus (the interface is also in ApplicationBusService's
// Q_CLASSINFO, which moc reads as written), and the errors the bus answers with when nobody owns the name.
namespace bus {
inline constexpr QLatin1String kServiceName{"com.lorevane.edu"};
inline constexpr QLatin1String kObjectPath{"/com/lorevane/edu"};
inline constexpr QLatin1String kInterface{"org.freedesktop.Application"};
inline constexpr QLatin1String kActivate{"Activate"};
inline constexpr QLatin1String kOpen{"Open"};
inline constexpr QLatin1String kNameHasNoOwner{"org.freedesktop.DBus.Error.NameHasNoOwner"};
inline constexpr QLatin1String kServiceUnknown{"org.freedesktop.DBus.Error.ServiceUnknown"};
// The error replies a caller gets.
inline constexpr QLatin1String kOtherUser{"Only the reader's own session may call this"};
inline constexpr QLatin1String kNotALink{"Only lorevane: links are opened"};
inline constexpr QLatin1String kNoActions{"Lorevane has no actions"};
} // namespace bus

// A later launch without the bus hands its link over through a socket in the runtime directory; the running
// client answers with kAck. What counts as a link starts with kLinkPrefix, in any case.
namespace handover {
inline constexpr QLatin1String kSocketName{"/lorevane.sock"};
inline constexpr char kAck[] = "ok\n";
inline constexpr char kLinkPrefix[] = "lorevane:";
} // namespace handover

// The command line, and what a launch that finds the client running prints.
namespace cli {
inline constexpr QLatin1String kDescription{"Lorevane: the school library's reading client"};
// The session bus's activation file (com.lorevane.edu.service) starts the program with this option.
inline constexpr QLatin1String kServiceOption{"gapplication-service"};
inline constexpr QLatin1String kServiceOptionHelp{
    "Started by the session bus: wait for the desktop to open a link or the window"};
inline constexpr QLatin1String kCheckSetupOption{"check-setup"};
inline constexpr QLatin1String kCheckSetupHelp{"Print what this computer gives the client (shared-computer "
                                               "mode, credential store, read aloud) and exit"};
inline constexpr QLatin1String kLinkArgument{"link"};
inline constexpr QLatin1String kLinkArgumentHelp{"A lorevane://baca?content=... link to open"};
inline constexpr QLatin1String kLinkArgumentSyntax{"[link]"};
inline constexpr char kServiceNeedsBus[] = "Lorevane: --gapplication-service needs the session bus\n";
// printf formats, each completed by one of the two texts after it.
inline constexpr char kAlreadyRunning[] = "Lorevane is already running; %s\n";
inline constexpr char kLinkHandedOver[] = "the link was handed to it.";
inline constexpr char kWindowBroughtForward[] = "its window was brought forward.";
inline constexpr char kNoAnswer[] = "Lorevane is already running but did not answer; %s\n";
inline constexpr char kLinkNotOpened[] = "the link was not opened.";
inline constexpr char kTryAgain[] = "try again.";
} // namespace cli

// lorevane.host
namespace log {
inline constexpr QLatin1String kBusNameNotClaimed{"Could not ask for the application's bus name: "};
inline constexpr QLatin1String kBusCallFromOtherUser{"Refused a bus call from another user"};
inline constexpr QLatin1String kBusCallNotALink{"Dropped a bus call to open something other than a link"};
inline constexpr QLatin1String kBusOwnerUnknown{"Could not learn who owns the application's name: "};
inline constexpr QLatin1String kBusNameOfOtherUser{"The application's bus name belongs to another user"};
inline constexpr QLatin1String kHandOverRefused{"The running client did not take the hand-over: "};
inline constexpr QLatin1String kLinkFromOtherLaunch{"Deep link received from another launch"};
inline constexpr QLatin1String kReachedOverSocket{
    "A client without this session bus is already running; this launch reached it over the "
    "runtime directory's socket"};
inline constexpr QLatin1String kNoSessionBus{"No session bus (%1); other launches reach this one over the "
                                             "runtime directory's socket only"};
inline constexpr QLatin1String kCoreDumpsOn{"Core dumps could not be turned off for this process"};
inline constexpr QLatin1String kListening{"Listening for links from other launches"};
inline constexpr QLatin1String kCloseSignsOut{"Shared computer: closing the window signs the reader out"};
inline constexpr QLatin1String kEndingOnSignal{"Ending on signal %1"};
inline constexpr QLatin1String kWindowCloses{"The window is asked to close"};
inline constexpr QLatin1String kSessionEnds{"The desktop session ends"};
inline constexpr QLatin1String kSocketOfOtherUser{"The hand-over socket belongs to another user"};
inline constexpr QLatin1String kNoRuntimeDirectory{
    "Deep links from other launches are unavailable: no private runtime directory"};
inline constexpr QLatin1String kNoHandOver{"Deep links from other launches are unavailable: "};
inline constexpr QLatin1String kConnectionFromOtherUser{"Refused a connection from another user"};
inline constexpr QLatin1String kMessageDropped{"Dropped a message from another launch"};
} // namespace log

} // namespace lorevane::pinned::host
