// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/platform_services.h"

#include "core/loans/clock.h"
#include "platform/capture_guard_native.h"
#include "platform/desktop_notifier.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_speech_engine.h"
#include "platform/settings_preferences.h"
#include "platform/standard_app_directories.h"
#include "platform/web_engine_platform.h"

namespace lorevane {

// A clock passed in is only borrowed and must outlive this object, and m_systemClock then stays
// null. Without one, m_systemClock owns a SystemClock and m_clock points at it, which works
// because m_systemClock is declared, and so initialised, before m_clock.
HostPlatform::HostPlatform(QWidget* window, Clock* clock)
    : m_webView(std::make_unique<WebEnginePlatform>())
    , m_secureStore(std::make_unique<KeychainSecureStore>())
    , m_captureGuard(std::make_unique<NativeCaptureGuard>(window))
    , m_directories(std::make_unique<StandardAppDirectories>())
    , m_preferences(std::make_unique<SettingsPreferences>())
    , m_speech(std::make_unique<QtSpeechEngine>())
    , m_notifier(makeDesktopNotifier())
    , m_systemClock(clock ? nullptr : std::make_unique<SystemClock>())
    , m_clock(clock ? clock : m_systemClock.get())
{
}

// Defaulted here because the header only forward-declares the held types, and unique_ptr needs
// them complete to delete them.
HostPlatform::~HostPlatform() = default;

PlatformServices HostPlatform::services() const
{
    // The pointers are non-owning and valid only while this HostPlatform lives. They are matched
    // by position, so their order must follow PlatformServices.
    return PlatformServices{
        m_webView.get(),     m_secureStore.get(), m_captureGuard.get(), m_directories.get(),
        m_preferences.get(), m_speech.get(),      m_notifier.get(),     m_clock};
}

} // namespace lorevane
