// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/service_selection.h"

#include "app/pinned_strings.h"
#include "core/logging.h"
#include "core/pinned_strings.h"
#include "core/ports/app_directories.h"
#include "core/ports/platform_services.h"
#include "core/ports/preferences.h"
#include "core/ports/web_view_platform.h"

#include <functional>

namespace lorevane {

namespace {

// Fills the context from the host's services in two ways: five are copied as they come, and three
// go through a table of lambdas run in order. A lambda assigns its context field as its last act,
// so an exception from a missing service or a failed first call leaves that field as it was. The
// loop catches the exception, logs a warning with the entry's id and goes on.
struct Selection {
    const char* packageId;
    std::function<void()> select;
};

// Turns a null pointer into an exception, so that a missing service reaches the log the same way
// as one whose first call fails.
template <typename T>
T& provided(T* service, const char* what)
{
    if (service)
        return *service;
    throw PlatformException(pinned::app::error::kNotRegisteredCode,
                            QString(pinned::app::error::kNotRegistered).arg(QLatin1String(what)));
}

} // namespace

void selectPlatformImplementations(const PlatformServices& services, AppContext& context)
{
    context.secureStore = services.secureStore;
    context.captureGuard = services.captureGuard;
    context.speech = services.speech;
    context.notifier = services.notifier;
    context.clock = services.clock;
    // The lambdas capture by reference, so they are valid only during this call.
    const Selection selections[] = {
        {pinned::app::log::kWebViewPackage,
         [&] { context.webView = &provided(services.webView, pinned::app::error::kHostWebView); }},
        {pinned::app::log::kDirectoriesPackage,
         [&] {
             auto& dirs = provided(services.directories, pinned::app::error::kHostDirectories);
             dirs.documentsDirectory(); // fails here, once, when the platform has no data location
             context.directories = &dirs;
         }},
        {pinned::app::log::kPreferencesPackage,
         [&] {
             auto& prefs = provided(services.preferences, pinned::app::error::kHostPreferences);
             prefs.getString(pinned::prefs::kDownloadedBooksKey); // loads the store on first use
             context.preferences = &prefs;
         }},
    };
    for (const Selection& s : selections) {
        try {
            s.select();
        } catch (...) {
            // current_exception() holds the error only while this handler runs.
            qCWarning(lcShell).noquote()
                << QString(pinned::app::log::kServiceFailed)
                       .arg(QLatin1String(s.packageId), describeError(std::current_exception()));
        }
    }
}

} // namespace lorevane
