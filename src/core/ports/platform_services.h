// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace lorevane {

class AppDirectories;
class CaptureGuard;
class Clock;
class DesktopNotifier;
class Preferences;
class SecureStore;
class SpeechEngine;
class WebViewPlatform;

// The platform's implementation of each port, filled by the host, which owns them and keeps them for as long as
// the application runs. An absent one stays null: what needs it fails when it is used.
struct PlatformServices {
    WebViewPlatform* webView = nullptr;
    SecureStore* secureStore = nullptr;
    CaptureGuard* captureGuard = nullptr;
    AppDirectories* directories = nullptr;
    Preferences* preferences = nullptr;
    // Text-to-speech for reading a book aloud; read aloud is offered only where it is present.
    SpeechEngine* speech = nullptr;
    // The desktop's notifications (loan reminders); none where the desktop has no way to show them.
    DesktopNotifier* notifier = nullptr;
    // The time of day loans are measured by; none: the system's clock.
    Clock* clock = nullptr;
};

} // namespace lorevane
