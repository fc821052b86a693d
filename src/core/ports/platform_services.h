#pragma once

namespace lorevane {

class AppDirectories;
class CaptureGuard;
class Preferences;
class SecureStore;
class WebViewPlatform;

// The platform's implementation of each port, filled by the host, which owns them and keeps them for as long as
// the application runs. An absent one stays null: what needs it fails when it is used.
struct PlatformServices {
    WebViewPlatform* webView = nullptr;
    SecureStore* secureStore = nullptr;
    CaptureGuard* captureGuard = nullptr;
    AppDirectories* directories = nullptr;
    Preferences* preferences = nullptr;
};

} // namespace lorevane
