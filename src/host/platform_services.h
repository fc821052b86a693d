// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/platform_services.h"

#include <memory>

class QWidget;

namespace lorevane {

class CaptureGuard;
class Clock;
class DesktopNotifier;
class KeychainSecureStore;
class QtSpeechEngine;
class SettingsPreferences;
class StandardAppDirectories;
class WebEnginePlatform;

// The native implementation of every port, owned by the host for as long as the application runs.
class HostPlatform {
public:
    // window: the one whose screen capture the guard blocks.
    // clock: the time of day loans are measured by (a test's); none: the system's.
    explicit HostPlatform(QWidget* window, Clock* clock = nullptr);
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    PlatformServices services() const;

private:
    std::unique_ptr<WebEnginePlatform> m_webView;
    std::unique_ptr<KeychainSecureStore> m_secureStore;
    std::unique_ptr<CaptureGuard> m_captureGuard;
    std::unique_ptr<StandardAppDirectories> m_directories;
    std::unique_ptr<SettingsPreferences> m_preferences;
    std::unique_ptr<QtSpeechEngine> m_speech;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<Clock> m_systemClock;
    Clock* m_clock;
};

} // namespace lorevane
