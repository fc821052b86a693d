#include "app/shell/service_selection.h"

#include "core/logging.h"
#include "core/ports/app_directories.h"
#include "core/ports/platform_services.h"
#include "core/ports/preferences.h"
#include "core/ports/web_view_platform.h"

#include <functional>

namespace lorevane {

namespace {

struct Selection {
    const char* packageId;
    std::function<void()> select;
};

template <typename T>
T& provided(T* service, const char* what)
{
    if (service)
        return *service;
    throw PlatformException(QStringLiteral("not-registered"),
                            QStringLiteral("the host registered no %1").arg(QLatin1String(what)));
}

} // namespace

void selectPlatformImplementations(const PlatformServices& services, AppContext& context)
{
    context.secureStore = services.secureStore;
    context.captureGuard = services.captureGuard;
    const Selection selections[] = {
        {"lorevane_webview", [&] { context.webView = &provided(services.webView, "web view"); }},
        {"lorevane_directories",
         [&] {
             auto& dirs = provided(services.directories, "application directories");
             dirs.documentsDirectory(); // fails here, once, when the platform has no data location
             context.directories = &dirs;
         }},
        {"lorevane_preferences",
         [&] {
             auto& prefs = provided(services.preferences, "preferences store");
             prefs.getString(QStringLiteral("downloaded_books_data")); // loads the store on first use
             context.preferences = &prefs;
         }},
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
