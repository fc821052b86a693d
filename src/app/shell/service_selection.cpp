#include "app/shell/service_selection.h"

#include "core/logging.h"
#include "core/ports/app_directories.h"
#include "core/ports/platform_registry.h"
#include "core/ports/preferences.h"
#include "core/ports/url_launcher.h"
#include "core/ports/web_view_platform.h"

#include <functional>

namespace lorevane {

namespace {

struct Selection {
    const char* packageId;
    std::function<void()> select;
};

template <typename T>
T& registered(const PlatformRegistry& registry, const char* what)
{
    if (T* service = registry.first<T>())
        return *service;
    throw PlatformException(QStringLiteral("not-registered"),
                            QStringLiteral("the host registered no %1").arg(QLatin1String(what)));
}

} // namespace

void selectPlatformImplementations(const PlatformRegistry& registry, AppContext& context)
{
    const Selection selections[] = {
        {"lorevane_webview", [&] { context.webView = &registered<WebViewPlatform>(registry, "web view"); }},
        {"lorevane_directories",
         [&] {
             auto& dirs = registered<AppDirectories>(registry, "application directories");
             dirs.documentsDirectory(); // fails here, once, when the platform has no data location
             context.directories = &dirs;
         }},
        {"lorevane_preferences",
         [&] {
             auto& prefs = registered<Preferences>(registry, "preferences store");
             prefs.getString(QStringLiteral("downloaded_books_data")); // loads the store on first use
             context.preferences = &prefs;
         }},
        {"lorevane_url_launcher",
         [&] { context.urlLauncher = &registered<UrlLauncher>(registry, "URL launcher"); }},
    };
    for (const Selection& s : selections) {
        try {
            s.select();
        } catch (...) {
            qCWarning(lcShell).noquote()
                << QStringLiteral(
                       "`%1` threw an error: %2. The app may not function as expected until you remove "
                       "this component from the build's package manifest.")
                       .arg(QLatin1String(s.packageId), describeError(std::current_exception()));
        }
    }
}

} // namespace lorevane
