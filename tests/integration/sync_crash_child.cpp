// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Helper of sync_crash_tests: one synchronisation run against a library (or a sign-out wipe, or what a start
// does before anything else), in a process that the test kills at a random moment. Everything is real: the
// keyring, the preferences file and the documents directory.
//   sync_crash_child ORIGIN DOCUMENTS_DIR PREFERENCES_FILE KEYRING_SERVICE [run|sign-out|start]
// Exit status 0 when the task ended, 2 for bad arguments.
#include "core/config.h"
#include "core/services/book_download_manager.h"
#include "core/services/reader_wipe.h"
#include "platform/fixed_app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include <QCoreApplication>

#include <cstdio>

using namespace lorevane;

namespace {

// The work may finish before the event loop runs (a start with nothing to finish): the exit waits for the loop.
void exitOnceRunning()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QCoro::Task<> runOnce(BookDownloadManager& manager)
{
    co_await manager.startInitialDownload();
    exitOnceRunning();
}

QCoro::Task<> signOutOnce(readerwipe::Services services)
{
    co_await readerwipe::signOut(std::move(services));
    exitOnceRunning();
}

QCoro::Task<> startOnce(readerwipe::Services services)
{
    co_await readerwipe::finishAtStart(std::move(services));
    exitOnceRunning();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString task = args.value(4, QStringLiteral("run"));
    if (args.size() < 4 || args.size() > 5 || (task != u"run" && task != u"sign-out" && task != u"start")) {
        std::fprintf(stderr, "usage: sync_crash_child ORIGIN DOCUMENTS_DIR PREFERENCES_FILE KEYRING_SERVICE "
                             "[run|sign-out|start]\n");
        return 2;
    }
    const Config config(args[0], args[0] + QStringLiteral("/web/public/reader/"),
                        QStringLiteral("localhost"));
    KeychainSecureStore store(args[3]);
    SettingsPreferences preferences(args[2]);
    FixedAppDirectories directories(args[1]);
    const auto coordinator = std::make_shared<BookStoreCoordinator>();
    auto makeManager = [&] {
        return std::make_unique<BookDownloadManager>(config, store, preferences, directories, coordinator);
    };
    const std::unique_ptr<BookDownloadManager> manager = makeManager();
    const readerwipe::Services services{&store, &preferences, makeManager, {}, {}};
    QCoro::Task<> work = task == u"run"        ? runOnce(*manager)
                         : task == u"sign-out" ? signOutOnce(services)
                                               : startOnce(services);
    return QCoreApplication::exec();
}
