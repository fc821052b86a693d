#include "host/platform_services.h"

#include "core/ports/platform_registry.h"
#include "platform/capture_guard_native.h"
#include "platform/desktop_url_launcher.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_pdf_viewer_platform.h"
#include "platform/settings_preferences.h"
#include "platform/standard_app_directories.h"
#include "platform/system_device_info.h"
#include "platform/web_engine_platform.h"

namespace lorevane {

void registerPlatformServices(PlatformRegistry& registry, QWidget* window)
{
    auto launcher = std::make_unique<DesktopUrlLauncher>();
    auto pdf = std::make_unique<QtPdfViewerPlatform>(launcher.get());
    registry.registerService(QStringLiteral("SystemDeviceInfo"), std::make_unique<SystemDeviceInfo>());
    registry.registerService(QStringLiteral("WebEnginePlatform"), std::make_unique<WebEnginePlatform>());
    registry.registerService(QStringLiteral("KeychainSecureStore"), std::make_unique<KeychainSecureStore>());
    registry.registerService(QStringLiteral("NativeCaptureGuard"),
                             std::make_unique<NativeCaptureGuard>(window));
    registry.registerService(QStringLiteral("StandardAppDirectories"),
                             std::make_unique<StandardAppDirectories>());
    registry.registerService(QStringLiteral("SettingsPreferences"), std::make_unique<SettingsPreferences>());
    registry.registerService(QStringLiteral("QtPdfViewerPlatform"), std::move(pdf));
    registry.registerService(QStringLiteral("DesktopUrlLauncher"), std::move(launcher));
}

} // namespace lorevane
