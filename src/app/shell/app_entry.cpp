// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/app_entry.h"

#include "app/pinned_strings.h"
#include "app/shell/lorevane_app.h"
#include "app/shell/service_selection.h"
#include "app/ui/theme.h"
#include "core/loans/clock.h"
#include "core/loans/trusted_clock.h"
#include "core/ports/capture_guard.h"
#include "core/ports/platform_services.h"
#include "core/ports/secure_store.h"
#include "core/services/book_download_manager.h"
#include "core/services/book_service.h"
#include "core/services/jwt_service.h"
#include "core/services/library_api.h"

#include <QApplication>
#include <QMainWindow>

namespace lorevane {

namespace {

// One book opened with a fresh API client, as the viewer asks for it.
QCoro::Task<std::unique_ptr<QIODevice>> openStoredBook(Config config, SecureStore* store,
                                                       AppDirectories* dirs, QString code)
{
    // The service lives in this coroutine's frame, and awaiting here rather than handing back its
    // task keeps it alive until openPdf() has finished.
    BookService service(config, AppContext::require(store, pinned::app::error::kSecureStore),
                        AppContext::require(dirs, pinned::app::error::kDirectories));
    co_return co_await service.openPdf(std::move(code));
}

// The library's verdict on a token a link brings, with a fresh API client.
QCoro::Task<> checkTokenWithLibrary(Config config, SecureStore* store, QString token)
{
    // Parameters are taken by value so that they survive a suspension. A failure of checkToken()
    // reaches the awaiting caller as an exception, which the handling of a link treats as a
    // refusal.
    LibraryApi api(config, AppContext::require(store, pinned::app::error::kSecureStore));
    co_await api.checkToken(std::move(token));
}

// Every manager of the process shares one coordinator, so only one of them writes the store at a time.
void wireBookStore(AppContext& context)
{
    auto coordinator = std::make_shared<BookStoreCoordinator>();
    // The lambdas below capture copies, not the context: runApp() later moves the context away,
    // and a reference to it would dangle. A pointer changed in the context afterwards does not
    // reach them.
    const Config config = context.config;
    SecureStore* store = context.secureStore;
    Preferences* prefs = context.preferences;
    AppDirectories* dirs = context.directories;
    // Loans are measured by one trusted time, which every answer of the library moves on.
    if (!context.trustedClock) {
        if (context.clock) {
            context.trustedClock = std::make_shared<TrustedClock>(*context.clock, prefs);
        } else {
            auto system = std::make_shared<SystemClock>();
            // Taken before the move below, which leaves system null. The context keeps only a raw
            // pointer; ownership goes to the trusted clock.
            context.clock = system.get();
            context.trustedClock = std::make_shared<TrustedClock>(std::move(system), prefs);
        }
    }
    const std::shared_ptr<TrustedClock> trusted = context.trustedClock;
    const QTimeZone zone = config.libraryZone();
    context.makeBookSync = [config, store, prefs, dirs, coordinator, trusted,
                            zone]() -> std::unique_ptr<BookSync> {
        http::ClientOptions options;
        // The time observed here feeds the same object that the loan clock below reads, so
        // managers made at different times share one time.
        options.serverTime = [trusted](const QDateTime& time) { trusted->observe(time); };
        auto manager = std::make_unique<BookDownloadManager>(
            config, AppContext::require(store, pinned::app::error::kSecureStore),
            AppContext::require(prefs, pinned::app::error::kPreferences),
            AppContext::require(dirs, pinned::app::error::kDirectories), coordinator, options);
        manager->setLoanClock([trusted] { return trusted->now(); }, zone);
        return manager;
    };
    context.openBook = [config, store, dirs](QString code) {
        // The lambda is no coroutine itself: the values are copied into the frame of
        // openStoredBook(), so a suspended task does not depend on the lambda's captures.
        return openStoredBook(config, store, dirs, code);
    };
    context.decodeUserCode = &JwtService::decode;
    context.checkToken = [config, store](QString token) {
        return checkTokenWithLibrary(config, store, std::move(token));
    };
}

} // namespace

LorevaneApp* runApp(QMainWindow& window, const PlatformServices& services, DeepLinkSource& deepLinks,
                    HostResolver& resolver, Config config, SharedComputerPolicy sharedComputer,
                    std::shared_ptr<ReaderEngine> readerEngine)
{
    AppContext context{std::move(config)};
    context.sharedComputer = sharedComputer;
    context.readerEngine = std::move(readerEngine);
    // Has to come before wireBookStore(), which copies the store, preferences and directories out
    // of the context and makes a system clock only when no clock is set.
    selectPlatformImplementations(services, context);
    wireBookStore(context);
    context.resolver = &resolver;

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTheme(*app);

    // Installing a central widget can resize the window to fit its content, so the frame is saved
    // here and put back afterwards.
    const QRect frame = window.geometry();
    auto* root = new LorevaneApp(std::move(context), deepLinks);
    // The window takes ownership of the root, so callers of runApp() get a pointer they do not
    // own.
    window.setCentralWidget(root);
    window.setGeometry(frame);
    return root;
}

} // namespace lorevane
